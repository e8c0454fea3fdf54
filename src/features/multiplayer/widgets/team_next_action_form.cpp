/*
 * Runs the writer's form as a stepper that shows one page at a time. The answers live in members
 * of the form, not in the widgets, so a page can be thrown away and built again without losing
 * them. An edit writes its member and calls edited(), which refreshes the visible page and hands a
 * newly assembled draft() to the owner. Moves go through next() and back(), which change m_index
 * and call rebuildPage(). The list of pages follows from the decision, so reconfigure() has to
 * bring the index back into range when the decision changes.
 */
#include "features/multiplayer/widgets/team_next_action_form.h"

#include "core/theme/app_icons.h"
#include "core/theme/palette_context.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/example_reveal.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/section_views.h"
#include "core/widgets/stepper_frame.h"
#include "core/widgets/view_finder.h"
#include "features/cards/basis_tag.h"
#include "features/closeout/next_action_rules.h"
#include "features/multiplayer/widgets/team_close_clock.h"

#include "qm/date_utils.h"
#include "qm/errors.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace qm {

namespace {

using F = TeamCloseField;

// Each value is also the tail of its chip's object name, by which refresh() finds the chip to
// select. A stored confidence that is not listed, such as 40, selects none.
const int kConfidenceValues[] = {10, 30, 50, 70, 90};

// What the server keeps of one text of the close, in characters as seen:
// the field says so when it cuts, rather than the save being refused.
constexpr int kMaxCloseText = 4000;

// The field a text page edits; none for the date, confidence and basis pages.
std::optional<ActionField> textFieldOf(F page)
{
    const std::optional<ActionField> field = teamCloseActionField(page);
    if (field && actionFieldSpec(*field).kind == ActionPageKind::text)
        return field;
    return std::nullopt;
}

bool isTextPage(F page)
{
    return textFieldOf(page).has_value();
}

} // namespace

TeamNextActionForm::TeamNextActionForm(TeamNextActionConfig config, QWidget* parent)
    : QWidget(parent), m_config(std::move(config))
{
    if (!m_config.pickDate)
        m_config.pickDate = teamCloseDefaultPicker;
    const NextAction& action = m_config.draft.action();
    // spec.text is a pointer to a member of NextAction::Fields, so one loop copies the text fields
    // without naming them; draft() writes them back the same way.
    for (const ActionFieldSpec& spec : actionFieldSpecs()) {
        if (spec.kind == ActionPageKind::text)
            m_texts[spec.field] = action.fields().*spec.text;
    }
    m_confidence = action.confidence();
    m_basis = action.basis();
    m_dueDate = action.dueDate();
    m_reopenOn = m_config.draft.reopenOn();
    // An owner already in the draft counts as touched, so prefillOwner() leaves it alone.
    m_ownerTouched = !action.owner().trimmed().isEmpty();
    // The draft's own owner id wins; parkOwnerId is only the fallback.
    m_ownerId = m_config.draft.ownerId() ? m_config.draft.ownerId() : m_config.parkOwnerId;
    if (m_config.initialPage) {
        // A page that the decision does not show gives -1, and the form then opens on its first
        // page.
        const qsizetype at = pages().indexOf(*m_config.initialPage);
        if (at >= 0)
            m_index = int(at);
    }
    const QString defaultAiRole = m_config.defaultAiRole.trimmed();
    // This fills the member without calling onChanged, so the owner sees the default with the next
    // draft that is sent.
    if (m_texts[ActionField::aiRole].trimmed().isEmpty() && !defaultAiRole.isEmpty())
        m_texts[ActionField::aiRole] = defaultAiRole;

    StepperFrame::Spec frame;
    frame.keys = {QStringLiteral("team_close_progress_bar"), QStringLiteral("team_close_progress"),
                  QStringLiteral("team_summary_blocker"), QStringLiteral("team_summary_next"),
                  QStringLiteral("team_close_back")};
    frame.onNext = [this] { next(); };
    frame.onBack = [this] { back(); };
    frame.gaps = {.progressToPage = 12, .introToPage = 0, .pageToError = 6, .errorToButtons = 6, .betweenButtons = 12};
    m_frame = new StepperFrame(std::move(frame), this);
    columnOf(this)->addWidget(m_frame);

    // The order matters. The role's name has to be in m_texts before the search for a blocked
    // page, which judges draft(), and the page is built last, once the index is settled. m_frame
    // must exist by then, because rebuildPage() puts the page into it.
    prefillOwner();
    if (m_config.showBlockers)
        jumpToFirstBlocked();
    rebuildPage();
}

TeamNextActionForm::~TeamNextActionForm() = default;

// Takes over new settings while the writer is at work. The old flag, decision and index are saved
// first, because they decide below whether to jump, rebuild or only refresh.
void TeamNextActionForm::reconfigure(TeamNextActionConfig config)
{
    const bool hadBlockers = m_config.showBlockers;
    const Decision oldDecision = m_config.decision;
    const int oldIndex = m_index;
    // What the form read at its creation stays.
    config.draft = m_config.draft;
    config.defaultAiRole = m_config.defaultAiRole;
    config.initialPage = m_config.initialPage;
    config.parkOwnerId = m_config.parkOwnerId;
    if (!config.pickDate)
        config.pickDate = teamCloseDefaultPicker;
    m_config = std::move(config);

    prefillOwner();
    // Jumps only when the flag turns from false to true. The owner may call this often with the
    // flag still set, and a jump each time would pull the writer away from the page being filled.
    if (m_config.showBlockers && !hadBlockers)
        jumpToFirstBlocked();
    // The new decision may have fewer pages: index 6 with five pages left becomes 4.
    m_index = std::clamp(m_index, 0, int(pages().size()) - 1);
    // A rebuild replaces the input widgets, which would take the cursor from someone typing. So it
    // is done only if the page or the decision changed; otherwise refresh() updates the widgets in
    // place.
    if (m_index != oldIndex || m_config.decision != oldDecision)
        rebuildPage();
    else
        refresh();
}

QList<TeamCloseField> TeamNextActionForm::pages() const
{
    return teamClosePagesFor(m_config.decision);
}

TeamCloseField TeamNextActionForm::currentPage() const
{
    const QList<F> all = pages();
    // The clamp guards against an index from a longer list, but the list itself must hold at least
    // one page.
    return all.at(std::clamp(m_index, 0, int(all.size()) - 1));
}

qm::Instant TeamNextActionForm::now() const
{
    return teamCloseNow(this);
}

// Assembles the draft anew from the form's members on each call, so it also serves to check
// blockers before anything is sent.
TeamCloseDraft TeamNextActionForm::draft() const
{
    const Decision decision = m_config.decision;
    const auto text = [this](ActionField field) { return m_texts.value(field); };
    QString owner = text(ActionField::owner);
    std::optional<QString> ownerId;
    // A parked close takes its owner from the picked member, and the name is looked up by id. If
    // no member has that id, the id stays and the owner text is left as typed. For other decisions
    // the role's id is attached only while the text still names the role, ignoring case and outer
    // spaces: " dev " matches "Dev", "Dev team" does not and leaves the id empty.
    if (decision == Decision::park) {
        ownerId = m_ownerId;
        for (const TeamCloseMember& member : m_config.members) {
            if (m_ownerId && member.id == *m_ownerId) {
                owner = member.name;
                break;
            }
        }
    } else if (m_config.ownerRoleName && !m_config.ownerRoleName->trimmed().isEmpty()
               && owner.trimmed().toLower() == m_config.ownerRoleName->trimmed().toLower()) {
        ownerId = m_config.ownerRoleId;
    }
    const bool planned = isBuildOrTest(decision);
    NextAction::Fields action;
    for (const ActionFieldSpec& spec : actionFieldSpecs()) {
        if (spec.kind == ActionPageKind::text && spec.teamPage)
            action.*spec.text = text(spec.field);
    }
    // Set after the loop, which may have copied the typed text into the same field, so that the
    // picked member's name wins.
    action.owner = owner;
    action.dueDate = m_dueDate;
    action.confidence = m_confidence;
    action.basis = m_basis;
    // A page the decision no longer shows keeps its text in the form but not in the plan.
    if (!planned) {
        action.exampleIo.clear();
        action.aiRole.clear();
    }
    if (decision != Decision::park)
        action.parkCounter.clear();
    return TeamCloseDraft({
        .action = NextAction(std::move(action)),
        .reopenOn = m_reopenOn,
        .ownerId = ownerId,
    });
}

void TeamNextActionForm::emitDraft()
{
    if (m_config.onChanged)
        m_config.onChanged(draft());
}

// Every change of an answer by the writer ends here. A new input must store its value in the
// member first, since both calls read the members.
void TeamNextActionForm::edited()
{
    refresh();
    emitDraft();
}

// Fills the owner from the role's name at most once. It is called again on each reconfigure, so a
// role name that arrives late is still used; a blank one returns early and does not use up the
// chance. Once the writer has edited the field, even to clear it, the name is not put back.
void TeamNextActionForm::prefillOwner()
{
    if (m_ownerTouched || !m_config.ownerRoleName || m_config.ownerRoleName->trimmed().isEmpty())
        return;
    m_ownerTouched = true;
    QString& owner = m_texts[ActionField::owner];
    if (owner.trimmed().isEmpty()) {
        owner = *m_config.ownerRoleName;
        // When the owner page is open its field already shows the old text and must be set as
        // well. During construction m_textField is still null, so the cast gives null and this is
        // skipped.
        if (auto* line = qobject_cast<LineField*>(m_textField.data()); line && currentPage() == F::owner)
            line->setText(owner);
    }
    // After the current frame; the timer dies with the form. A form just
    // added to its owner's layout is shown only later in the same turn, so
    // being shown is not asked here.
    QTimer::singleShot(0, this, [this] { emitDraft(); });
}

// Changes only the index and the flag. The caller must follow with rebuildPage() or refresh(), as
// the constructor and reconfigure() do.
void TeamNextActionForm::jumpToFirstBlocked()
{
    const std::optional<F> blocked = teamCloseFirstBlocked(m_config.decision, draft());
    if (!blocked)
        return;
    m_index = int(pages().indexOf(*blocked));
    m_showBlocker = true;
}

void TeamNextActionForm::next()
{
    const F page = currentPage();
    // Only the current page is checked. A blocked press keeps the page and turns the message on;
    // refresh() hands the text to the frame before announceError() is called.
    if (teamCloseBlocker(m_config.decision, page, draft())) {
        m_showBlocker = true;
        refresh();
        m_frame->announceError();
        return;
    }
    // With five pages, indexes 0 to 3 move on and index 4 falls through to onDone.
    if (m_index < pages().size() - 1) {
        m_showBlocker = false;
        ++m_index;
        rebuildPage();
        if (m_config.onPageChanged)
            m_config.onPageChanged(currentPage());
        return;
    }
    if (m_config.onDone)
        m_config.onDone();
}

void TeamNextActionForm::back()
{
    // Going back asks for no valid answer, so a half-filled page can be left. The message is
    // switched off, since it belonged to the page being left.
    if (m_index == 0)
        return;
    m_showBlocker = false;
    --m_index;
    rebuildPage();
    if (m_config.onPageChanged)
        m_config.onPageChanged(currentPage());
}

void TeamNextActionForm::rebuildPage()
{
    // These point into the page about to be replaced, so they are dropped before the builders fill
    // them again. The other page widgets are held by QPointer, which turns null once its widget is
    // destroyed.
    m_confidenceChips.clear();
    m_example = nullptr;
    const F page = currentPage();
    auto* container = new QWidget();
    auto* column = columnOf(container, 12);
    QWidget* body = nullptr;
    // The builders return widgets without a parent; adding the body to the column gives it to the
    // container. Basis is the fallback, so a new kind of page needs its own branch before it.
    if (isTextPage(page))
        body = buildTextPage(page);
    else if (page == F::dueDate || page == F::reopenOn)
        body = buildDatePage(page);
    else if (page == F::confidence)
        body = buildConfidencePage();
    else
        body = buildBasisPage();
    body->setObjectName(QStringLiteral("team_close_page_") + valueName(page));
    column->addWidget(body);
    if (page != F::notes)
        column->addWidget(new PrincipleNote(teamClosePrinciple(page), container));
    m_frame->setPage(container);
    // The builders leave date, owner and blocker texts unset or provisional; this call fills them
    // in.
    refresh();
}

QWidget* TeamNextActionForm::buildTextPage(F page)
{
    const TeamTextCopy copy = teamCloseTextCopy(page, m_config.decision).value_or(TeamTextCopy());
    // Dereferenced without a check, so this builder may be called only for pages that pass
    // isTextPage().
    const ActionField slot = *textFieldOf(page);
    auto* view = new QWidget();
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SectionLabel(teamClosePageLabel(page, m_config.decision), view));
    if (!copy.question.isEmpty())
        column->addWidget(new KitText(copy.question, TextRoles::bodyMedium(), ColorRoles::ink(), view));

    // The slot and page are captured by value because the callback outlives this function. Text is
    // stored as it changes, so a rebuilt page starts from what was last typed.
    const auto onChanged = [this, slot, page](const QString& text) {
        m_texts[slot] = text;
        if (page == F::owner)
            m_ownerTouched = true;
        edited();
    };
    m_textField = questionField(copy.hint, m_texts.value(slot), 1, copy.lines, onChanged, view);
    m_textField->setObjectName(copy.key);
    column->addWidget(m_textField);
    const QString cutKey = copy.key + QStringLiteral("_cut");
    // The field may be a single line or a growing area, and the casts pick the limitWithNote()
    // call that fits. The returned note goes right under the input.
    if (auto* line = qobject_cast<LineField*>(m_textField.data()))
        column->addWidget(limitWithNote(line, kMaxCloseText, cutKey));
    else if (auto* area = qobject_cast<GrowingTextField*>(m_textField.data()))
        column->addWidget(limitWithNote(area, kMaxCloseText, cutKey));

    if (copy.example) {
        m_example = new ExampleReveal({.example = *copy.example,
                                       .revealed = m_revealed.contains(page),
                                       .writeFirst = QStringLiteral("เขียนของทีมก่อน แล้วค่อยเทียบ"),
                                       .onReveal =
                                           [this, page] {
                                               // Remembered by page, so an example opened once is
                                               // still open when the writer returns to that page.
                                               m_revealed.insert(page);
                                               rebuildPage();
                                           },
                                       .cardKey = QStringLiteral("team_close_example"),
                                       .buttonKey = QStringLiteral("team_close_show_example"),
                                       .writeFirstKey = {}},
                                      view);
        column->addWidget(m_example);
    }
    return view;
}

QWidget* TeamNextActionForm::buildDatePage(F page)
{
    auto* view = new QWidget();
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SectionLabel(teamClosePageLabel(page, m_config.decision), view));
    m_dateButton = outlinedButton(QStringLiteral("Pick a date"), [this, page] { pickDay(page); }, view);
    m_dateButton->setObjectName(page == F::dueDate ? QStringLiteral("team_summary_due")
                                                   : QStringLiteral("team_close_reopen"));
    m_dateButton->setIcon(toQIcon(KitIcons::calendarToday, PaletteContext::palette(this).ink, 18));
    m_dateButton->setIconSize(QSize(18, 18));
    column->addWidget(m_dateButton, 0, Qt::AlignLeft);
    // Only a parked close asks who owns the return date, and it does so on the same page as the
    // date.
    if (page == F::reopenOn && m_config.decision == Decision::park) {
        column->addSpacing(8);
        column->addWidget(buildParkOwnerRow());
    }
    return view;
}

QWidget* TeamNextActionForm::buildParkOwnerRow()
{
    auto* row = new QWidget();
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SectionLabel(QStringLiteral("OWNER · คนที่จะได้รับแจ้งวันกลับมาดู"), row));
    // Without members there is nothing to pick from, so a plain text takes the place of the
    // drop-down. Either one gets its text from refresh().
    if (!m_config.members.isEmpty()) {
        m_ownerDropDown = outlinedButton({}, [this] { pickOwner(); }, row);
        m_ownerDropDown->setObjectName(QStringLiteral("team_close_park_owner"));
        column->addWidget(m_ownerDropDown, 0, Qt::AlignLeft);
    } else {
        m_ownerName = new KitText({}, TextRoles::bodyMedium(), ColorRoles::ink(), row);
        m_ownerName->setObjectName(QStringLiteral("team_close_park_owner_name"));
        column->addWidget(m_ownerName);
    }
    return row;
}

QWidget* TeamNextActionForm::buildConfidencePage()
{
    auto* view = new QWidget();
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SectionLabel(teamClosePageLabel(F::confidence, m_config.decision), view));
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    for (int value : kConfidenceValues) {
        auto* chip = new ChoiceChip(QString::number(value) + u'%', m_confidence == value,
                                    [this, value](bool) {
                                        m_confidence = value;
                                        edited();
                                    },
                                    view);
        chip->setObjectName(QStringLiteral("team_close_confidence_") + QString::number(value));
        m_confidenceChips.append(chip);
        row->addWidget(chip);
    }
    row->addStretch(1);
    column->addLayout(row);
    return view;
}

QWidget* TeamNextActionForm::buildBasisPage()
{
    return new BasisTag(m_basis, [this](const QString& basis) {
        m_basis = basis;
        edited();
    });
}

// Brings the visible page in line with the members without creating widgets, so it can run on each
// keystroke. Parts that the page does not have are null and skipped.
void TeamNextActionForm::refresh()
{
    const QList<F> all = pages();
    const F page = currentPage();
    // The index counts from 0 and the step shown from 1.
    m_frame->showStep(m_index + 1, int(all.size()));
    // The message is worked out again each time while the flag is set. It goes away as soon as the
    // answer passes and returns if the answer is spoiled again, until the writer moves to another
    // page.
    m_frame->setError(m_showBlocker ? teamCloseBlocker(m_config.decision, page, draft()) : std::nullopt);
    m_frame->setNextLabel(m_index == all.size() - 1 ? QStringLiteral("CONTINUE") : QStringLiteral("ถัดไป"));
    m_frame->setBackShown(m_index > 0);

    if (m_example && isTextPage(page))
        m_example->setAnswerBlank(m_texts.value(*textFieldOf(page)).trimmed().isEmpty());
    if (m_dateButton) {
        const std::optional<qm::Instant>& day = page == F::dueDate ? m_dueDate : m_reopenOn;
        m_dateButton->setLabel(day ? formatDate(*day, now()) : QStringLiteral("Pick a date"));
    }
    if (m_ownerDropDown) {
        QString name;
        for (const TeamCloseMember& member : m_config.members) {
            if (m_ownerId && member.id == *m_ownerId)
                name = member.name;
        }
        m_ownerDropDown->setLabel((name.isEmpty() ? QStringLiteral("—") : name) + QStringLiteral("  ▾"));
    }
    if (m_ownerName)
        m_ownerName->setText(m_ownerId ? QStringLiteral("Owner") : QStringLiteral("—"));
    for (const QPointer<ChoiceChip>& chip : m_confidenceChips) {
        // With no confidence chosen, -1 gives a name that no chip has, so all are unselected; 70
        // selects only the chip whose name ends in _70.
        if (chip)
            chip->setSelected(chip->objectName() == QStringLiteral("team_close_confidence_")
                                                         + QString::number(m_confidence.value_or(-1)));
    }
}

QCoro::Task<> TeamNextActionForm::pickDay(F page)
{
    const qm::Instant moment = now();
    std::optional<qm::Instant>& value = page == F::dueDate ? m_dueDate : m_reopenOn;
    // The picker opens on the date already set. Without one, a due date starts 604800 seconds
    // ahead, which is 7 × 86400 or seven days, and a reopen date starts at defaultReopenDate().
    const qm::Instant initial =
        value ? *value : (page == F::dueDate ? moment + std::chrono::seconds(604800) : defaultReopenDate(moment));
    QPointer<TeamNextActionForm> self(this);
    // Copied to a local because reconfigure() can replace m_config while the picker is open.
    const TeamCloseDatePicker picker = m_config.pickDate;
    std::optional<qm::Instant> picked;
    try {
        picked = co_await picker(this, initial);
    } catch (...) {
        qDebug().noquote() << QStringLiteral("pick date failed:") << qm::errorText(std::current_exception());
    }
    // The form may be destroyed during the wait. self has to be tested first, before anything
    // touches this.
    if (!self || !stillShown(this))
        co_return;
    // The page given at the start chooses the member, not the page open now. With nothing picked,
    // or after an exception, the old date stays.
    if (picked)
        (page == F::dueDate ? m_dueDate : m_reopenOn) = *picked;
    edited();
}

QCoro::Task<> TeamNextActionForm::pickOwner()
{
    auto* list = new QWidget();
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const TeamCloseMember& member : m_config.members) {
        auto* entry = textButton(member.name, {}, list);
        // The entry keeps its own copy of the id, since the member list can be replaced while the
        // dialog is open. Closing the route with the id makes it the result awaited below.
        const QString id = member.id;
        entry->setOnPressed([entry, id] {
            if (OverlayRoute* route = OverlayRoute::of(entry))
                route->close(QVariant(id));
        });
        entry->setObjectName(QStringLiteral("team_close_park_owner_") + member.id);
        column->addWidget(entry, 0, Qt::AlignLeft);
    }
    AlertDialogSpec spec;
    spec.title = QStringLiteral("OWNER");
    spec.content = list;
    spec.key = QStringLiteral("team_close_park_owner_menu");
    QPointer<TeamNextActionForm> self(this);
    const OverlayRoute::Result result = co_await showAlertDialog(this, std::move(spec));
    if (!self || !stillShown(this))
        co_return;
    // A dialog closed without an entry gives no id, and the owner stays as it was.
    const std::optional<QString> id = overlayValue<QString>(result);
    if (!id)
        co_return;
    m_ownerId = *id;
    edited();
}

} // namespace qm
