/*
 * Shows the end of the close-out: the decision, the recap, the filled canvas fields, the next
 * action and, for a build or test decision, the work on a first prompt. The constructor lays out
 * fixed holders once, and render refills them from the state it is given. Each sync remembers what
 * it last drew and rebuilds on a difference, which keeps typed text, cursor and reveal motion
 * undisturbed. Edits go the other way, through callbacks into the close-out flow. The helpers in
 * front turn a next action into rows and empty a holder before it is refilled.
 */
#include "features/solo/closeout/summary_step.h"

#include "core/motion/reveal_in.h"
#include "core/routing/app_navigation.h"
#include "core/theme/decision_style.h"
#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/keyboard_support.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/rounded_box.h"
#include "core/widgets/section_views.h"
#include "core/widgets/share.h"
#include "core/widgets/state_views.h"
#include "core/widgets/text_views.h"
#include "core/widgets/user_action.h"
#include "features/closeout/action_field.h"
#include "features/solo/closeout/label_value_row.h"
#include "features/solo/closeout/prompt_flow.h"
#include "features/solo/closeout/prompt_input_card.h"
#include "features/solo/closeout/recap_section.h"
#include "features/solo/controller/close_out_flow.h"

#include "qm/date_utils.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

namespace {

constexpr AppIcon kDashboardCustomize{0xe99b};

// A one pixel line centred in a 32 pixel holder, so the space above and below comes with it. With
// only a vertical alignment the line still takes the full width.
QWidget* divider()
{
    auto* holder = new QWidget();
    holder->setFixedHeight(32);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    auto* line = new RoundedBox(ColorRoles::border(), {}, 0);
    line->setFixedHeight(1);
    column->addWidget(line, 0, Qt::AlignVCenter);
    return holder;
}

// Empties a holder so it can be refilled. takeAt hands over the item, which is deleted here, but
// its widget is only scheduled for deletion: the call may come from a click or edit inside that
// very widget. Hiding it keeps the old content from showing beside the new until then. An item
// without a widget, such as the spacing in the content column, is just deleted.
void clear(QVBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// The rows of the next action, in their order, each only with a value.
QList<std::pair<QString, QString>> actionRows(const NextAction& action, std::optional<Decision> decision,
                                              const qm::Clock& clock)
{
    // Parking changes the meaning of two fields, so it is settled once for the labels below.
    const bool park = decision == Decision::park;
    // The value a row shows; blank: no row.
    const auto value = [&](ActionField field) -> QString {
        switch (field) {
        case ActionField::dueDate: return action.dueDate() ? formatDate(*action.dueDate(), clock) : QString();
        // "__none__" is the stored mark for having tagged none of the assumptions; it is put into
        // words here so the mark never reaches the screen.
        case ActionField::killedBy:
            return action.killedBy() == QLatin1String("__none__") ? QStringLiteral("None of the tagged assumptions")
                                                                   : action.killedBy();
        // Tests whether a confidence was given, not its size, so 0 still shows as "0%".
        case ActionField::confidence:
            return action.confidence() ? QString::number(*action.confidence()) + u'%' : QString();
        // An empty basis gives no row. Any other value than "fact" is worded as an assumption.
        case ActionField::basis:
            if (action.basis().isEmpty())
                return {};
            return action.basis() == QLatin1String("fact") ? QStringLiteral("A fact I observed")
                                                            : QStringLiteral("An assumption I am making");
        default: return actionFieldText(field, action.fields());
        }
    };
    // The decision renames the date and the reason.
    const auto label = [&](ActionField field) -> QString {
        // For a parked idea the due date reads "Reopen on" and the reason "Reopen when"; for a
        // killed one the reason reads "Why" and the date keeps its usual label.
        if (field == ActionField::dueDate && park)
            return QStringLiteral("Reopen on");
        if (field == ActionField::reason && park)
            return QStringLiteral("Reopen when");
        if (field == ActionField::reason && decision == Decision::kill)
            return QStringLiteral("Why");
        return actionFieldSpec(field).summaryLabel;
    };
    QList<std::pair<QString, QString>> rows;
    // soloSummaryOrder settles both which fields can appear and their order. The blank test trims,
    // but the row gets the value as it was.
    for (ActionField field : soloSummaryOrder()) {
        const QString shown = value(field);
        if (!shown.trimmed().isEmpty())
            rows.push_back({label(field), shown});
    }
    return rows;
}

// Takes a pointer that is used across the wait, so the flow must live until the save ends. The
// clipboard gets the text savePrompt returns, and gets it afterwards: a save that throws leaves
// the clipboard as it was.
QCoro::Task<> savePromptAndCopy(CloseOutFlow* flow)
{
    const QString saved = co_await flow->savePrompt();
    Clipboard::setText(saved);
}

// The decision as a tinted banner: its icon and label in its colour.
class DecisionBanner : public QWidget {
public:
    explicit DecisionBanner(Decision decision)
    {
        setObjectName(QStringLiteral("decision_banner"));
        const QColor color = DecisionStyle::color(decision);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        // The text colour below is derived with the same 0.10 as this tint; change both together,
        // or the text is matched to a background that is not there.
        auto* box =
            new RoundedBox(ColorRoles::withOpacity(ColorRoles::fixed(color), 0.10), ColorRoles::fixed(color), 16);
        outer->addWidget(box);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(8);
        row->addWidget(new KitIcon(DecisionStyle::icon(decision), 18, ColorRoles::fixed(color)), 0, Qt::AlignVCenter);
        row->addWidget(new KitText(DecisionStyle::label(decision), TextRoles::labelLarge(),
                                   ColorRoles::accentText(color, 0.10)),
                       1, Qt::AlignVCenter);
    }
};

} // namespace

// --- The step ---------------------------------------------------------------------------------

SummaryStep::SummaryStep(qm::ProviderContainer& container, CloseOutFlow& flow, const CloseOutState& state,
                         QWidget* parent)
    : CloseOutStepView(parent), m_flow(flow)
{
    // Everything whose place matters is added here once. Parts that come and go get a plain holder
    // widget whose layout is kept as a member, so refilling one later cannot change the order of
    // the page.
    setObjectName(QStringLiteral("summary_step"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new StepColumn();
    outer->addWidget(column);

    m_headline = new KitText(QString(), TextRoles::headlineSmall());
    m_headline->setObjectName(QStringLiteral("summary_headline"));
    // The summary opens at its top, on what it is about, and reads down from
    // there; its first field stands mid-page.
    Accessibility::setRole(m_headline, QAccessible::Heading);
    m_headline->setFocusPolicy(Qt::TabFocus);
    KeyboardSupport::markStart(m_headline);
    column->addWidget(new RevealIn(m_headline));
    column->addSpacing(12);
    auto* banner = new QWidget();
    m_banner = new QVBoxLayout(banner);
    m_banner->setContentsMargins(0, 0, 0, 0);
    column->addWidget(banner);
    column->addSpacing(16);
    // Watches its own providers, so render does not refresh it.
    m_recap = new RecapSection(container, state.sessionId);
    column->addWidget(m_recap);
    auto* content = new QWidget();
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    column->addWidget(content);
    auto* gate = new QWidget();
    m_gate = new QVBoxLayout(gate);
    m_gate->setContentsMargins(0, 0, 0, 0);
    column->addWidget(gate);

    m_editorBlock = new QWidget();
    auto* editor = new QVBoxLayout(m_editorBlock);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->setSpacing(8);
    editor->addWidget(divider());
    editor->addWidget(new KitText(QStringLiteral("YOUR FIRST PROMPT"), TextRoles::labelSmall(), ColorRoles::inkMuted()));
    editor->addWidget(new KitText(QStringLiteral("Built from your own canvas. Edit it until an AI could act on it "
                                                 "without asking you anything."),
                                  TextRoles::bodySmall(), ColorRoles::inkMuted()));
    m_editor = new GrowingTextField(8, 60);
    m_editor->setObjectName(QStringLiteral("prompt_draft"));
    // Captured in place of the state or a copy of the flow; the flow must outlive this step and
    // the actions it starts.
    CloseOutFlow* owner = &flow;
    // Each edit goes to the flow at once, so the state already has the text when the save button
    // is pressed.
    m_editor->setOnChanged([owner](const QString& text) { owner->setPromptText(text); });
    editor->addWidget(m_editor);
    auto* save = outlinedButton(QStringLiteral("SAVE & COPY PROMPT"), [this, owner] {
        startUserAction(this, QStringLiteral("save prompt"), [owner] { return savePromptAndCopy(owner); },
                        snackBarReport(this));
    });
    save->setObjectName(QStringLiteral("prompt_save"));
    save->setFullWidth(true);
    editor->addWidget(save);
    auto* diff = new QWidget();
    m_diff = new QVBoxLayout(diff);
    m_diff->setContentsMargins(0, 4, 0, 0);
    editor->addWidget(diff);
    m_nudge = new ValidationLine();
    m_nudge->setObjectName(QStringLiteral("example_io_nudge"));
    editor->addWidget(m_nudge);
    // Hidden explicitly, because syncPrompt reads isHidden to tell whether the editor still has to
    // be filled.
    m_editorBlock->hide();
    column->addWidget(m_editorBlock);
    column->addSpacing(24);

    auto* shares = new QHBoxLayout();
    shares->setContentsMargins(0, 0, 0, 0);
    shares->setSpacing(12);
    // Turns null when the step is destroyed. The actions below take it instead of this, since they
    // can still be running after the user has left the page.
    QPointer<QWidget> guard(this);
    // The Markdown is read when the action starts, not when the button is built, so it includes
    // edits made in between.
    auto* copyButton = outlinedButton(QStringLiteral("COPY"), [this, owner, guard] {
        startUserAction(this, QStringLiteral("copy summary"), [owner, guard] { return PromptFlow::copy(guard, owner->markdown()); },
                        snackBarReport(this));
    });
    copyButton->setObjectName(QStringLiteral("summary_copy"));
    copyButton->setGlyph(KitIcons::contentCopy);
    // Read once here; the shared pointer captured below keeps the service alive while an export is
    // under way.
    const std::shared_ptr<ShareService> share = container.read(shareServiceProvider);
    auto* exportButton = filledButton(QStringLiteral("EXPORT"), [this, owner, guard, share] {
        startUserAction(this, QStringLiteral("export summary"),
                        [owner, guard, share] { return PromptFlow::exportMarkdown(guard, share, owner->markdown()); },
                        snackBarReport(this));
    });
    exportButton->setObjectName(QStringLiteral("summary_export"));
    exportButton->setGlyph(KitIcons::share);
    // Ignoring the width hints and giving both the same stretch makes the buttons equally wide,
    // though their labels differ in length.
    for (KitButton* button : {copyButton, exportButton}) {
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        shares->addWidget(button, 1);
    }
    column->column()->addLayout(shares);
    column->addSpacing(12);

    // Copied, because the lambdas run long after the state reference passed to the constructor may
    // have gone.
    const QString sessionId = state.sessionId;
    m_opportunityCanvas = outlinedButton(QStringLiteral("AI OPPORTUNITY CANVAS"), [guard, sessionId] {
        if (guard)
            AppNavigation::pushOpportunityCanvas(guard, sessionId);
    });
    m_opportunityCanvas->setObjectName(QStringLiteral("open_opportunity_canvas"));
    m_opportunityCanvas->setFullWidth(true);
    column->addWidget(m_opportunityCanvas);
    column->addSpacing(8);
    auto* edit = outlinedButton(QStringLiteral("EDIT THE CANVAS"), [guard, sessionId] {
        if (guard)
            AppNavigation::goCanvas(guard, sessionId);
    });
    edit->setObjectName(QStringLiteral("summary_edit_canvas"));
    edit->setFullWidth(true);
    column->addWidget(edit);
    column->addSpacing(8);
    auto* ideas = textButton(QStringLiteral("Saved. See all my ideas"), [guard] {
        if (guard)
            AppNavigation::goIdeas(guard);
    });
    ideas->setObjectName(QStringLiteral("summary_ideas"));
    column->addWidget(ideas, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Comes last: render writes to the headline, the holders, the editor and the canvas button,
    // all of which must exist.
    render(state);
}

// Brings the page in line with a state, and may be called for any change. Without an opportunity
// it returns at once and leaves the page as it stands. The decision steers the rest: it picks the
// banner, the row labels, and whether the prompt part and the opportunity canvas button are
// offered.
void SummaryStep::render(const CloseOutState& state)
{
    const std::optional<Opportunity> canvas = state.opportunity();
    if (!canvas)
        return;
    const std::optional<Decision> decision = canvas->decision();
    const bool buildOrTest = isBuildOrTest(decision);
    const QString problem = canvas->problem().trimmed();
    m_headline->setText(problem.isEmpty() ? QStringLiteral("AI OPPORTUNITY") : problem);
    // Compared first so that the banner's reveal plays on a new decision and not on every
    // keystroke. A decision that is withdrawn clears the banner and adds none.
    if (m_bannerFor != decision) {
        m_bannerFor = decision;
        clear(m_banner);
        if (decision)
            m_banner->addWidget(new RevealIn(new DecisionBanner(*decision), RevealIn::kStagger));
    }
    syncContent(state, *canvas, state.currentAction());
    syncPrompt(state, *canvas, buildOrTest);
    m_opportunityCanvas->setVisible(buildOrTest);
}

// Rebuilds the canvas fields and the next action when either differs from the copies in
// m_contentFor. Typing in the prompt editor changes neither, so it does not rebuild this part.
void SummaryStep::syncContent(const CloseOutState& state, const Opportunity& canvas, const NextAction& action)
{
    if (m_contentFor && m_contentFor->first == canvas && m_contentFor->second == action)
        return;
    m_contentFor = std::pair(canvas, action);
    clear(m_content);
    // Counts the fields with text, to tell a canvas without any from one that is partly filled.
    int filled = 0;
    for (const CanvasField& field : canvas.canvasFields()) {
        if (field.value.trimmed().isEmpty())
            continue;
        ++filled;
        auto* block = new QWidget();
        block->setObjectName(QStringLiteral("summary_field_") + field.key);
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(0, 0, 0, 16);
        column->setSpacing(4);
        column->addWidget(new KitText(field.label, TextRoles::labelSmall(), ColorRoles::inkMuted()));
        column->addWidget(new KitText(field.value.trimmed(), TextRoles::bodyMedium()));
        m_content->addWidget(block);
    }
    // This depends on the fields alone: a next action can still follow below the empty view.
    if (filled == 0) {
        QPointer<QWidget> guard(this);
        const QString sessionId = state.sessionId;
        auto* empty = new EmptyStateView(kDashboardCustomize, nullptr, QStringLiteral("The canvas is still empty"),
                                         QStringLiteral("Fill in a few fields and this summary fills itself in."),
                                         QStringLiteral("OPEN THE CANVAS"), [guard, sessionId] {
                                             if (guard)
                                                 AppNavigation::goCanvas(guard, sessionId);
                                         });
        empty->setObjectName(QStringLiteral("summary_empty_canvas"));
        m_content->addWidget(empty);
    }
    // The divider and caption are tied to the action, so an empty one leaves no heading behind.
    if (!action.isEmpty()) {
        m_content->addWidget(divider());
        auto* caption = new KitText(QStringLiteral("NEXT ACTION"), TextRoles::labelSmall(), ColorRoles::inkMuted());
        m_content->addWidget(caption);
        m_content->addSpacing(8);
        for (const auto& [label, value] : actionRows(action, canvas.decision(), m_flow.clock())) {
            auto* row = new LabelValueRow(label, value);
            // Joins label and value, so the row is named as a pair, such as "Reopen when: prices
            // drop".
            row->setAccessibleName(label + QStringLiteral(": ") + value);
            m_content->addWidget(row);
        }
    }
    // The widgets just made come at the end of Qt's focus chain by default, after the buttons
    // further down; this puts them back where they are read. The layout's parent is the holder
    // widget.
    KeyboardSupport::keepTabOrder(m_content->parentWidget());
}

void SummaryStep::syncPrompt(const CloseOutState& state, const Opportunity& canvas, bool buildOrTest)
{
    // For any decision other than build or test the list is empty, so there is no card, and
    // showEditor below is false as well. For build or test, the card stands there until nothing is
    // missing and the editor takes its place.
    const QList<PromptInput> missing = buildOrTest ? missingPromptInputs(canvas) : QList<PromptInput>();
    std::optional<PromptInput> shown;
    // The input in focus wins while it is still missing, otherwise the first missing one is asked.
    // With two missing and the second in focus, the second is shown; once it is filled, the card
    // moves to the first and the count drops from 2 to 1.
    const std::optional<PromptInput> focused = state.prompt.focusedInput;
    if (focused && missing.contains(*focused))
        shown = focused;
    else if (!missing.isEmpty())
        shown = missing.first();

    if (!shown) {
        if (m_card) {
            clear(m_gate);
            // clear has scheduled the card for deletion, so the pointer must not be used by the
            // next render.
            m_card = nullptr;
        }
    } else if (!m_card || m_card->input() != *shown || m_card->missingCount() != missing.size()) {
        // A new card, because input and count cannot change on an existing one. The divider shares
        // the holder and goes with the old card.
        clear(m_gate);
        m_gate->addWidget(divider());
        m_card = new PromptInputCard(m_flow, state, *shown, int(missing.size()));
        m_gate->addWidget(m_card);
        // Read where it stands: before COPY and EXPORT, made before it.
        KeyboardSupport::keepTabOrder(m_card);
    } else {
        // Same input and same count: the card stays, and with it the text and cursor in its field.
        m_card->sync(state);
    }

    // The flow fills the editor once the session's insights have been read.
    const bool showEditor = buildOrTest && missing.isEmpty() && state.prompt.hydrated;
    // The text is set only as the editor goes from hidden to shown. Later renders, including those
    // caused by typing, find it shown and leave the text and cursor alone. isHidden reports an
    // explicit hide, so this also works while the step itself is not on screen, where isVisible
    // would be false.
    if (showEditor && m_editorBlock->isHidden()) {
        m_editor->setText(state.prompt.text);
        m_editorBlock->show();
    } else if (!showEditor && !m_editorBlock->isHidden()) {
        m_editorBlock->hide();
    }
    if (showEditor)
        syncDiff(state.prompt);
}

// Shows the nudge and what the last save changed. The nudge is set before the comparison, since it
// can change while the diff stays the same.
void SummaryStep::syncDiff(const CloseOutPromptState& prompt)
{
    m_nudge->setMessage(prompt.exampleNudge);
    if (m_diffFor == prompt.lastDiff)
        return;
    // Remembered before the check for a missing diff, so going from a diff to none clears the card
    // once and later calls return early.
    m_diffFor = prompt.lastDiff;
    clear(m_diff);
    if (!prompt.lastDiff)
        return;
    const PromptDiff& diff = *prompt.lastDiff;
    auto* inside = new QWidget();
    auto* column = new QVBoxLayout(inside);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new KitText(QStringLiteral("WHAT YOU CHANGED"), TextRoles::sectionLabel(), ColorRoles::inkMuted()));
    auto* summary = new KitText(promptDiffSummary(diff), TextRoles::bodyMedium());
    summary->setObjectName(QStringLiteral("prompt_diff_summary"));
    column->addWidget(summary);
    // At most the first three replaced lines, so a heavy rewrite does not fill the page: of five,
    // two are left out, while a list of two is shown whole.
    for (const QString& line : diff.replacedLines().mid(0, 3)) {
        auto* text = new KitText(QStringLiteral("− ") + line, TextRoles::bodySmall(), ColorRoles::inkMuted());
        text->setObjectName(QStringLiteral("prompt_diff_replaced"));
        // Struck out and muted, to set old lines apart from the new ones that follow.
        text->setStyleAdjust([](TextStyle s) { return s.withStrikeOut(); });
        text->setMaxLines(2);
        column->addWidget(text);
    }
    // New lines have the same limit of three, counted separately, so the card lists six lines at
    // most.
    for (const QString& line : diff.changedLines().mid(0, 3)) {
        auto* text = new KitText(QStringLiteral("+ ") + line, TextRoles::bodySmall());
        text->setObjectName(QStringLiteral("prompt_diff_changed"));
        text->setMaxLines(2);
        column->addWidget(text);
    }
    auto* card = new AppCard(inside, AppCard::insetsAll(20), false, {}, ColorRoles::surfaceAlt());
    card->setObjectName(QStringLiteral("prompt_diff"));
    m_diff->addWidget(card);
}

} // namespace qm
