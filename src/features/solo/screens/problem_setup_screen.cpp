/*
 * Collects an optional problem and area for a solo session and then starts it. What the user
 * enters is kept in m_text and m_area, not just in the widgets, so buildForm() can restore it
 * after an error view has taken the form's place. refreshControls() brings the existing widgets in
 * line with m_area and m_dealing. start() is the way out: it locks the controls, starts the
 * session and, on failure, stores the error and has refreshBody() show it.
 */
#include "features/solo/screens/problem_setup_screen.h"

#include "core/motion/reduced_motion_listener.h"
#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_page.h"
#include "core/theme/deck_style.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/progress.h"
#include "core/widgets/rounded_box.h"
#include "core/widgets/section_views.h"
#include "core/widgets/state_views.h"
#include "features/solo/controller/solo_session_factory.h"
#include "features/solo/screens/session_entry.h"
#include "features/solo/screens/solo_mode_info.h"

#include "qm/errors.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QTextCursor>
#include <QVBoxLayout>

namespace qm {

namespace {

QColor deckColor(DeckId deck, qreal alpha)
{
    const QColor color = AppColors::withOpacity(DeckStyle::of(deck).color, alpha);
    return color;
}

// "customer_service" for "Customer Service".
QString keyPart(const QString& label)
{
    return label.toLower().replace(u' ', u'_');
}

// One example problem: a box with a green check and the text; one button for
// assistive technology, tappable only while enabled.
class ExampleChip : public RoundedBox {
public:
    ExampleChip(const QString& text, std::function<void()> onTap, QWidget* parent = nullptr)
        : RoundedBox(ColorRoles::surface(), ColorRoles::border(), 12,
                     1, parent)
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(8);
        row->addWidget(new KitIcon(KitIcons::check, 14, ColorRoles::fixed(DeckStyle::of(DeckId::build).color), this),
                       0, Qt::AlignTop);
        row->addWidget(new KitText(text, TextRoles::bodySmall(), ColorRoles::ink(), this), 1);
        Accessibility::makeSingleNode(this, QAccessible::Button,
                                      QStringLiteral("Example problem: ") + text +
                                          QStringLiteral(". Double tap to use it as a starting point."));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release outside the box doesn't count, so a press can be called off by dragging away.
        // The callback runs before the base handler and so must not delete this chip;
        // pickExample() only changes the text field.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled())
            m_onTap();
        RoundedBox::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Gives the keyboard the same action as a click. The handled key isn't passed to the base
        // class, which would ignore it and let it travel on to the parent.
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            isEnabled()) {
            m_onTap();
            return;
        }
        RoundedBox::keyPressEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

QWidget* goldenRuleFraming()
{
    const QString question = QStringLiteral("อะไรควรกลายเป็นสิ่งที่ทำได้?");
    const QString body = QStringLiteral(
        "Technology เป็นการตัดสินใจภายหลัง เมื่อเรารู้แล้วว่า Problem, User, Workflow และ Value คืออะไร");
    // One deck colour serves twice, at 10 % for the fill and 40 % for the border, so the edge
    // stands out from the box.
    auto* box = new RoundedBox(ColorRoles::fixed(deckColor(DeckId::see, 0.10)),
                               ColorRoles::fixed(deckColor(DeckId::see, 0.40)), 16, 1);
    box->setObjectName(QStringLiteral("golden_rule"));
    auto* column = columnOf(box, 6, QMargins(16, 14, 16, 14));
    auto* title = new KitText(question, TextRoles::titleSmall(), ColorRoles::ink(), box);
    title->setStyleAdjust([](TextStyle s) {
        s.height = 1.4;
        return s;
    });
    auto* text = new KitText(body, TextRoles::bodySmall(), ColorRoles::inkMuted(), box);
    text->setStyleAdjust([](TextStyle s) {
        s.height = 1.4;
        return s;
    });
    column->addWidget(title);
    column->addWidget(text);
    // Question and body are read out as one text, with an English lead-in that isn't on screen.
    Accessibility::makeSingleNode(box, QAccessible::StaticText,
                                  QStringLiteral("Start from this question: ") + question + QStringLiteral(". ") + body);
    return box;
}

} // namespace

// Each text is more than a chip's label: it is the value kept in m_area, the start of the composed
// problem and the source of the chip's object name. Changing one changes all of these.
const QStringList& ProblemSetupScreen::areas()
{
    static const QStringList list{QStringLiteral("Sales"),   QStringLiteral("Operations"),
                                  QStringLiteral("Customer Service"), QStringLiteral("Finance"),
                                  QStringLiteral("HR"),      QStringLiteral("Product"),
                                  QStringLiteral("Other")};
    return list;
}

// The position in this list becomes the number in the object name, from problem_example_0 on, so a
// new order renames the chips.
const QStringList& ProblemSetupScreen::examples()
{
    static const QStringList list{QStringLiteral("Sales ตาม Lead ไม่ทัน"),
                                  QStringLiteral("ทีมใช้เวลาหาข้อมูลสัญญานานเกินไป"),
                                  QStringLiteral("ทีมบัญชีใช้เวลา 8 ชม./สัปดาห์ ในการรวบรวมข้อมูลจากหลายไฟล์")};
    return list;
}

// With the area "Sales", " late leads " becomes "Sales · late leads" and blank text becomes
// "Sales". Without an area the result is the trimmed text, which may be empty.
QString ProblemSetupScreen::composeProblem(const QString& text, const std::optional<QString>& area)
{
    const QString trimmed = text.trimmed();
    if (!area)
        return trimmed;
    if (trimmed.isEmpty())
        return *area;
    return *area + QStringLiteral(" · ") + trimmed;
}

ProblemSetupScreen::ProblemSetupScreen(qm::ProviderContainer& container, SoloMode mode, QWidget* parent)
    : QWidget(parent), m_container(&container), m_mode(mode)
{
    setObjectName(QStringLiteral("problem_setup_screen"));
    markAppPage(this);
    m_scaffold = new PageScaffold(SoloModeInfo::of(mode).label, PageScaffold::Leading::back);
    QPointer<ProblemSetupScreen> self(this);
    // Made before the refreshBody() call below, which uses m_skip without a null check. It belongs
    // to the scaffold and not to the body, so it stays when the body is replaced. It runs the same
    // start() as the deal button.
    m_skip = textButton(QStringLiteral("Skip"), [self] {
        if (self)
            self->start();
    });
    m_skip->setObjectName(QStringLiteral("problem_skip"));
    m_scaffold->addAction(m_skip);
    auto* listener = new ReducedMotionListener(container, m_scaffold, this);
    columnOf(this)->addWidget(listener);
    refreshBody();
}

ProblemSetupScreen::~ProblemSetupScreen() = default;

void ProblemSetupScreen::refreshBody()
{
    if (QWidget* old = m_scaffold->body())
        old->hide();
    // All of these point into the old body. While the error view is up they stay null or empty,
    // which refreshControls() and pickExample() allow for.
    m_field = nullptr;
    m_deal = nullptr;
    m_chips.clear();
    m_examples.clear();
    // Skip would start a session from the error view as well, so there it is hidden and the view's
    // own button leads back to the form.
    m_skip->setVisible(!m_error);
    if (m_error) {
        auto* view = new ErrorStateView(QStringLiteral("Could not start the session"), *m_error, [this] { retry(); },
                                        QStringLiteral("TRY AGAIN"));
        view->setObjectName(QStringLiteral("problem_error"));
        m_scaffold->setBody(view);
        return;
    }
    m_scaffold->setBody(buildForm());
    refreshControls();
}

QWidget* ProblemSetupScreen::buildForm()
{
    auto* list = new StepColumn(720, QMarginsF(16, 8, 16, 32), 0);
    list->setObjectName(QStringLiteral("problem_list"));
    list->addWidget(
        new KitText(QStringLiteral("What are you trying to improve?"), TextRoles::headlineSmall(), ColorRoles::ink()));
    list->addSpacing(4);
    list->addWidget(new KitText(QStringLiteral("Name a real piece of work. You can change it later."),
                                TextRoles::bodyMedium(), ColorRoles::inkMuted()));
    list->addSpacing(16);
    list->addWidget(goldenRuleFraming());
    list->addSpacing(16);

    m_field = new GrowingTextField(3, 4);
    m_field->setObjectName(QStringLiteral("problem_field"));
    m_field->setPlaceholderText(QStringLiteral("Describe a real problem…"));
    // Brings back what was typed before an error view replaced the form. It is set before the
    // change handler is attached, so restoring the text doesn't report back to m_text.
    m_field->setText(m_text);
    m_field->setOnChanged([this](const QString& text) { m_text = text; });
    list->addWidget(m_field);
    list->addSpacing(16);

    auto* examples = new QWidget;
    examples->setObjectName(QStringLiteral("problem_examples"));
    auto* exampleColumn = columnOf(examples, 8);
    exampleColumn->addWidget(new KitText(QStringLiteral("ตัวอย่างโจทย์ที่ใช้ได้"), TextRoles::labelSmall(),
                                         ColorRoles::inkMuted(), examples));
    // The class name is needed because the local widget named examples hides the static function.
    for (int i = 0; i < ProblemSetupScreen::examples().size(); ++i) {
        const QString text = ProblemSetupScreen::examples()[i];
        auto* chip = new ExampleChip(text, [this, text] { pickExample(text); }, examples);
        chip->setObjectName(QStringLiteral("problem_example_") + QString::number(i));
        exampleColumn->addWidget(chip);
        m_examples.append(chip);
    }
    auto* broad = new QWidget(examples);
    auto* broadRow = new QHBoxLayout(broad);
    broadRow->setContentsMargins(0, 0, 0, 0);
    broadRow->setSpacing(6);
    broadRow->addWidget(new KitIcon(AppIcons::close, 14, ColorRoles::fixed(DeckStyle::of(DeckId::prove).color), broad),
                        0, Qt::AlignTop);
    broadRow->addWidget(new KitText(QStringLiteral("กว้างเกินไป: \"อยากใช้ AI ในบริษัท\""), TextRoles::bodySmall(),
                                    ColorRoles::inkMuted(), broad),
                        1);
    // The icon and the line beside it become one spoken sentence that says in English why the
    // example won't do.
    Accessibility::makeSingleNode(broad, QAccessible::StaticText,
                                  QStringLiteral("Too broad to play with: อยากใช้ AI ในบริษัท"));
    exampleColumn->addWidget(broad);
    list->addWidget(examples);
    list->addSpacing(20);

    list->addWidget(new SectionLabel(QStringLiteral("Or pick an area")));
    list->addSpacing(8);
    auto* chips = new QWidget;
    chips->setObjectName(QStringLiteral("problem_areas"));
    auto* flow = new FlowLayout(chips, 8, 8);
    for (const QString& area : areas()) {
        // An empty m_area equals no label, so without a choice no chip starts selected. The area
        // is captured by value, since the callback runs long after the loop.
        auto* chip = new ChoiceChip(area, m_area == area, [this, area](bool selected) { pickArea(area, selected); });
        chip->setObjectName(QStringLiteral("area_") + keyPart(area));
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    list->addWidget(chips);
    list->addSpacing(24);

    QPointer<ProblemSetupScreen> self(this);
    m_deal = new BusyButton(QStringLiteral("DEAL THE CARDS"), ButtonVariant::filled, [self] {
        if (self)
            self->start();
    });
    m_deal->setObjectName(QStringLiteral("deal_button"));
    // The spinner sits on a filled button, so it takes the background colour to stay visible.
    m_deal->spinner()->setColor(ColorRoles::background());
    m_deal->spinner()->setStrokeWidth(2);
    m_deal->spinner()->setFixedSize(20, 20);
    list->addWidget(m_deal);
    list->addStretch(1);
    return list;
}

// Can be called whichever body is showing, as the parts of the form may be missing. The form is
// only disabled during a start, not rebuilt, so the text stays in the field.
void ProblemSetupScreen::refreshControls()
{
    m_skip->setEnabled(!m_dealing);
    if (m_field)
        m_field->setEnabled(!m_dealing);
    for (ChoiceChip* chip : std::as_const(m_chips)) {
        // Selection follows m_area alone, which makes the chips exclusive: with "Sales" chosen,
        // picking "Finance" overwrites m_area, and this loop then switches "Sales" off.
        chip->setSelected(m_area == chip->label());
        chip->setEnabled(!m_dealing);
    }
    for (QWidget* example : std::as_const(m_examples))
        example->setEnabled(!m_dealing);
    if (m_deal)
        m_deal->setBusy(m_dealing);
}

void ProblemSetupScreen::pickArea(const QString& area, bool selected)
{
    if (m_dealing)
        return;
    // A deselection counts only if it comes from the current area. One from another chip would
    // otherwise wipe out the newer choice.
    if (selected)
        m_area = area;
    else if (m_area == area)
        m_area.reset();
    refreshControls();
}

// Replaces whatever was typed; the example is a starting point to edit, so nothing is started
// here.
void ProblemSetupScreen::pickExample(const QString& example)
{
    if (m_dealing || !m_field)
        return;
    m_field->setText(example);
    // Stored directly, so m_text is right whether or not setText() reports the change through the
    // handler.
    m_text = example;
    // Puts the caret after the example and focuses the field, so typing continues at its end.
    QTextCursor cursor = m_field->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_field->setTextCursor(cursor);
    m_field->setFocus();
}

void ProblemSetupScreen::retry()
{
    // Cleared first, because refreshBody() shows the error view as long as it is set. The form
    // returns with the text and area kept, and nothing is started until the user presses again.
    m_error.reset();
    refreshBody();
}

QCoro::Task<> ProblemSetupScreen::start()
{
    // Checked and set before anything is awaited: a second press while the
    // first is on its way does nothing.
    if (m_dealing)
        co_return;
    m_dealing = true;
    m_error.reset();
    refreshControls();

    // Each wait below returns to the event loop, where the page can be deleted. The container,
    // mode and problem are therefore taken into locals first, and self is checked after each wait.
    QPointer<ProblemSetupScreen> self(this);
    qm::ProviderContainer& container = *m_container;
    const SoloMode mode = m_mode;
    const QString problem = this->problem();
    co_await container.read(hapticServiceProvider)->submit();
    // Without this check startSession() could be given a page that no longer exists.
    if (!self)
        co_return;
    std::exception_ptr failure;
    try {
        SoloSessionFactory::Options options;
        options.problem = problem;
        co_await startSession(this, container, mode, std::move(options));
    } catch (...) {
        failure = std::current_exception();
    }
    // Ends here after a success, or when the page is gone and there is nowhere to show the error.
    if (!failure || !self)
        co_return;
    qDebug().noquote() << QStringLiteral("Starting the session failed:") << qm::errorText(failure);
    // Reset before the error view goes up, so that the form built by retry() has its controls
    // enabled and start() accepts a new press.
    m_dealing = false;
    m_error = qm::errorText(failure);
    refreshBody();
}

} // namespace qm
