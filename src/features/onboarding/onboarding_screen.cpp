/*
 * Runs the first-run pages: a header with progress and Skip, a pager, and one button that turns
 * the page or finishes. Page turns come back through the pager's pageChanged signal, which sets
 * m_page and then refreshes the bar, step text and button label from it. Skip and the last page's
 * button share one finishing coroutine, which records the first launch and then goes home. The
 * chosen friction is held here and passed back to the question page.
 */
#include "features/onboarding/onboarding_screen.h"

#include "core/layout/max_width_box.h"
#include "core/motion/motion.h"
#include "core/motion/reduced_motion_listener.h"
#include "core/routing/app_navigation.h"
#include "core/services/settings_providers.h"
#include "core/theme/app_page.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/page_view.h"
#include "core/widgets/progress.h"
#include "features/onboarding/golden_rule_slide.h"
#include "features/onboarding/onboarding_copy.h"
#include "features/onboarding/question_slide.h"
#include "features/onboarding/value_slide.h"

#include "qm/errors.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

QString OnboardingScreen::stepText(int page)
{
    // Pages count from 0 and steps from 1, so page 0 reads "STEP 1 OF" the total.
    return QStringLiteral("STEP %1 OF %2").arg(page + 1).arg(kPages);
}

QString OnboardingScreen::stepLabel(int page)
{
    return QStringLiteral("Step %1 of %2").arg(page + 1).arg(kPages);
}

OnboardingScreen::OnboardingScreen(qm::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(&container)
{
    setObjectName(QStringLiteral("onboarding_screen"));
    markAppPage(this);

    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(24, 16, 12, 8);
    header->setSpacing(12);
    auto* progressColumn = new QVBoxLayout();
    progressColumn->setContentsMargins(0, 0, 0, 0);
    progressColumn->setSpacing(8);
    m_progress = new LinearProgressBar(1.0 / kPages, 4, body);
    m_progress->setObjectName(QStringLiteral("onboarding_progress"));
    progressColumn->addWidget(m_progress);
    m_step = new KitText(stepText(0), TextRoles::labelSmall(), ColorRoles::inkMuted(), body);
    m_step->setObjectName(QStringLiteral("onboarding_step"));
    m_step->setStyleAdjust([](TextStyle s) { return s.withLetterSpacing(1.5); });
    m_step->setSingleLine(true);
    // Read out by the bar already.
    Accessibility::makeSingleNode(m_step, QAccessible::NoRole, QString());
    progressColumn->addWidget(m_step);
    header->addLayout(progressColumn, 1);
    m_skip = textButton(QStringLiteral("Skip"), [this] { startFinish(); }, body);
    m_skip->setObjectName(QStringLiteral("onboarding_skip"));
    header->addWidget(m_skip, 0, Qt::AlignVCenter);
    column->addLayout(header);

    std::vector<QWidget*> pages;
    // All the pages are built up front, and building page 1 also sets m_question.
    for (int i = 0; i < kPages; ++i)
        pages.push_back(slideFor(i));
    m_pager = new PageView(pages, body);
    m_pager->setObjectName(QStringLiteral("onboarding_pager"));
    // Whatever turns the page, m_page is updated by this signal alone, so the header cannot run
    // ahead of the pager.
    connect(m_pager, &PageView::pageChanged, this, [this](int index) { pageChanged(index); });
    column->addWidget(m_pager, 1);

    auto* bottom = new QVBoxLayout();
    bottom->setContentsMargins(24, 8, 24, 24);
    m_next = filledButton(QStringLiteral("NEXT"), [this] { next(); }, body);
    m_next->setObjectName(QStringLiteral("onboarding_next"));
    bottom->addWidget(m_next);
    column->addLayout(bottom);

    auto* limited = new MaxWidthBox(body, 640, Qt::AlignTop | Qt::AlignHCenter, 1100);
    auto* listener = new ReducedMotionListener(container, limited, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(listener);
    // Needs the bar, the step text and the button to exist, so it comes last. Without animation,
    // the first page does not open with a moving bar.
    refresh(false);
}

OnboardingScreen::~OnboardingScreen() = default;

void OnboardingScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again; the flag limits the focus change to
    // the first, so later ones leave the user's focus where it is.
    if (m_shown)
        return;
    m_shown = true;
    // The pages take the keyboard first: the arrows turn them.
    m_pager->setFocus(Qt::OtherFocusReason);
}

QWidget* OnboardingScreen::slideFor(int index)
{
    const auto& statements = OnboardingCopy::statements();
    // The question sits at index 1, so the statements skip it: rows 0, 1 and 2 go to indexes 0, 2
    // and 3. The step passed to a slide is its index plus one, as in index 3 and step 4.
    switch (index) {
    case 0: return new ValueSlide(statements[0], 1, kPages);
    case 1:
        m_question = new QuestionSlide(m_friction, [this](int option) { select(option); });
        return m_question;
    case 2: return new ValueSlide(statements[1], 3, kPages);
    case 3: return new ValueSlide(statements[2], 4, kPages);
    default: return new GoldenRuleSlide(5, kPages);
    }
}

void OnboardingScreen::select(int index)
{
    // Tapping the chosen option again keeps it; there is no way back to none.
    m_friction = index;
    // The selection is held by the screen, and the slide is told to draw it; the slide's callback
    // only reports the option.
    if (m_question)
        m_question->setSelected(m_friction);
}

void OnboardingScreen::pageChanged(int index)
{
    // Set before refresh, which reads m_page and takes no page of its own.
    m_page = index;
    refresh(true);
    // The focus stays on NEXT while the pages turn under it: the page come
    // into view is said.
    QWidget* slide = m_pager->page(index);
    // A slide that is a single node already carries its full text as its name. The fallback speaks
    // the question page's title and body, so it suits that page alone: any other slide has to stay
    // a single node.
    const QString spoken = Accessibility::isSingleNode(slide)
                               ? slide->accessibleName()
                               : QStringLiteral("Slide %1 of %2. ").arg(index + 1).arg(kPages)
                                     + OnboardingCopy::questionTitle + u' ' + OnboardingCopy::questionBody;
    Accessibility::announce(this, spoken);
}

void OnboardingScreen::refresh(bool animate)
{
    // The first page already counts as a step: page 0 gives 1 / kPages, the value the bar was
    // created with, and the last page gives exactly 1.
    const qreal value = qreal(m_page + 1) / kPages;
    // Same duration and curve as the page turn in next(), so the bar and the page move together.
    m_progress->setValue(value, animate ? Motion::duration(this, kTurn) : std::chrono::milliseconds(0),
                         Motion::easeInOutCubic());
    // Set again at each refresh, because the label holds the step number.
    Accessibility::makeSingleNode(m_progress, QAccessible::ProgressBar, stepLabel(m_page));
    m_step->setText(stepText(m_page));
    m_next->setLabel(m_page == kPages - 1 ? QStringLiteral("START THINKING") : QStringLiteral("NEXT"));
}

void OnboardingScreen::next()
{
    // The last page has no successor, so the button finishes there; this also keeps m_page + 1
    // below kPages in the call further down.
    if (m_page == kPages - 1) {
        startFinish();
        return;
    }
    m_pager->animateToPage(m_page + 1, Motion::duration(this, kTurn), Motion::easeInOutCubic());
}

void OnboardingScreen::startFinish()
{
    // The pointer is passed as a parameter, not captured: parameters are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension. The task is not kept, so nobody waits for the result.
    [](QPointer<OnboardingScreen> screen) -> QCoro::Task<> {
        if (screen)
            co_await screen->finish();
    }(QPointer<OnboardingScreen>(this));
}

QCoro::Task<> OnboardingScreen::finish()
{
    // Skip and the main button both lead here; a press while the first launch is still being
    // recorded does nothing.
    if (m_finishing)
        co_return;
    m_finishing = true;
    // The screen may be destroyed during the await, so after it members are touched only once self
    // is found non-null.
    QPointer<OnboardingScreen> self(this);
    qm::ProviderContainer* container = m_container;
    try {
        co_await container->notifier(appSettingsProvider).completeFirstLaunch();
    } catch (...) {
        // Nothing is shown: the user stays and may press again.
        qDebug().noquote() << "complete first launch failed:" << qm::errorText(std::current_exception());
        // Cleared on failure too, or the guard above would block every further try.
        if (self)
            self->m_finishing = false;
        co_return;
    }
    if (!self)
        co_return;
    m_finishing = false;
    // Reached only once completeFirstLaunch has ended without an exception and the screen still
    // exists.
    AppNavigation::goHome(this);
}

} // namespace qm
