/*
 * Runs the last vote of a team session, from the choice through the wait to the tally. Each change
 * of the session state calls render, which picks one of five views by key and hands the current
 * TeamGameView to the one shown. The unsent pick lives in m_ballot, while the vote that counts is
 * the one the session reports back as myFinalDecision. A tie leads to a re-vote that the host
 * starts with endRound, and a tie in that re-vote ends in PARK. The helpers at the top build texts
 * and widgets and keep no state.
 */
#include "features/multiplayer/screens/final_vote_screen.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_page.h"

#include "core/motion/reveal_in.h"
#include "core/routing/app_navigation.h"
#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/theme/decision_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/keyed_slot.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/progress.h"
#include "core/widgets/rounded_box.h"
#include "core/widgets/section_views.h"
#include "core/widgets/state_views.h"
#include "features/multiplayer/screens/ballot.h"
#include "features/multiplayer/screens/ballot_choice_view.h"
#include "features/multiplayer/screens/ballot_option.h"
#include "features/multiplayer/screens/ballot_waiting_view.h"
#include "features/multiplayer/screens/tap_frame.h"
#include "features/multiplayer/screens/team_screen_frame.h"
#include "features/multiplayer/widgets/host_controls.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace qm {

namespace {

// The final vote reads narrower than the reveal and vote screens.
constexpr qreal kFinalMaxWidth = 720;

using namespace std::chrono_literals;

// The text appears on the card and is also part of the card's accessible name, so a change here
// changes both. The return after the switch is for a value outside the four cases.
QString description(Decision decision)
{
    switch (decision) {
    case Decision::build:
        return QStringLiteral("Problem, user and value are clear. Risk is manageable and you could start the MVP now.");
    case Decision::test:
        return QStringLiteral("Real potential, but an important assumption is still unknown. Needs an experiment, owner, "
                              "deadline and metric.");
    case Decision::park:
        return QStringLiteral("A good idea that is not the priority, or depends on something else first. Needs a return "
                              "trigger.");
    case Decision::kill:
        return QStringLiteral("Small pain, low adoption, high risk, or a simpler way exists. Killing it is a positive "
                              "outcome.");
    }
    return {};
}

// The map is keyed by wire names and may leave out a decision that has no votes, which then counts
// as 0.
int countOf(const std::map<QString, int>& counts, Decision decision)
{
    const auto found = counts.find(wireName(decision));
    return found == counts.end() ? 0 : found->second;
}

// Gives the decision's colour in the form the frames and icons take. decisionCard uses it at an
// opacity of 0.12 for the fill of a chosen card and at full strength for its border.
ColorRole decisionColor(Decision decision, qreal opacity = 1)
{
    const QColor color = AppColors::withOpacity(DecisionStyle::color(decision), opacity);
    return ColorRoles::fixed(color);
}

// Fixes the order of the tally's rows. The counts in the tally's keys are joined in this order
// too, so the same votes always give the same key.
const QList<Decision> kDecisions{Decision::build, Decision::test, Decision::park, Decision::kill};

// Builds one option with icon, texts and check mark. The caller must follow with setState: until
// then the card has no tap action and the check has not been hidden. The accessible name is the
// label and description together, because the card reads as a single radio button.
BallotOption* decisionCard(Decision decision, std::function<void()> onChoose)
{
    auto* card = new BallotOption(FrameLook{ColorRoles::surface(), ColorRoles::border(), 1},
                                  FrameLook{decisionColor(decision, 0.12), decisionColor(decision), 2},
                                  DecisionStyle::label(decision) + QStringLiteral(". ") + description(decision),
                                  std::move(onChoose));
    card->setObjectName(QStringLiteral("final_decision_") + wireName(decision));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    row->addWidget(new KitIcon(DecisionStyle::icon(decision), 24, decisionColor(decision)), 0, Qt::AlignVCenter);
    auto* texts = new QWidget;
    auto* column = columnOf(texts, 4);
    auto* label = TeamParts::text(DecisionStyle::label(decision), TextRoles::titleMedium(), ColorRoles::ink());
    label->setStyleAdjust([](TextStyle s) { return s.withWeight(700); });
    column->addWidget(label);
    column->addWidget(TeamParts::text(description(decision), TextRoles::bodySmall(), ColorRoles::inkMuted()));
    row->addWidget(texts, 1);
    auto* check = new KitIcon(KitIcons::checkCircle, 20, decisionColor(decision));
    row->addWidget(check, 0, Qt::AlignVCenter);
    // There is no mark for the unchosen state, and setState skips the null. An unchosen card
    // simply shows no check.
    card->setMarks(check, nullptr);
    return card;
}

// Lists the options in the order the runoff holds them, unlike tieList, which sorts them.
QString runoffTitle(const FinalRunoff& runoff)
{
    QStringList labels;
    for (Decision option : runoff.options())
        labels << DecisionStyle::label(option);
    return QStringLiteral("โหวตรอบสอง: ") + labels.join(QStringLiteral(" / "));
}

// "สองทาง", "สามทาง", "สี่ทาง": as many ways as the re-vote offers.
QString waysOf(qsizetype count)
{
    switch (count) {
    case 2:
        return QStringLiteral("สองทาง");
    case 3:
        return QStringLiteral("สามทาง");
    case 4:
        return QStringLiteral("สี่ทาง");
    }
    // Covers any other number, so the sentence stays whole: a count of 5 gives the digit followed
    // by the same word.
    return QString::number(count) + QStringLiteral(" ทาง");
}

// Shows what each option still in the race got in the first round, for example "TEST 2 · PARK 2",
// and then names how many ways are left, here two. An option missing from the first round's counts
// is shown with 0.
QString runoffLine(const FinalRunoff& runoff)
{
    QStringList counts;
    for (Decision option : runoff.options())
        counts << DecisionStyle::label(option) + QLatin1Char(' ') + QString::number(countOf(runoff.firstRound(), option));
    return QStringLiteral("รอบแรกเสมอ (") + counts.join(QStringLiteral(" · ")) + QStringLiteral(") — เลือกใหม่จาก") +
           waysOf(runoff.options().size()) +
           QStringLiteral("นี้เท่านั้น ถ้ายังเสมออีก ไอเดียนี้จะถูก PARK พร้อมเหตุผลและวันกลับมาดู");
}

// "TEST and PARK"; "BUILD, TEST and PARK": in the decisions' own order,
// whatever order the tally gives them in.
QString tieList(const QList<Decision>& decisions)
{
    QStringList labels;
    for (Decision decision : {Decision::build, Decision::test, Decision::park, Decision::kill}) {
        if (decisions.contains(decision))
            labels << DecisionStyle::label(decision);
    }
    // With one label there is nothing to join, and with none takeLast must not be called. From two
    // on the last label is split off: PARK and TEST come in, are sorted to TEST, PARK, and give
    // "TEST" + " and " + "PARK".
    if (labels.size() < 2)
        return labels.join(QString());
    const QString last = labels.takeLast();
    return labels.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QWidget* runoffBanner(const FinalRunoff& runoff)
{
    auto* content = new QWidget;
    auto* column = columnOf(content, 4);
    column->addWidget(TeamParts::keyedText(QStringLiteral("final_vote_runoff_title"), runoffTitle(runoff),
                                           TextRoles::titleSmall(), ColorRoles::ink()));
    column->addWidget(TeamParts::keyedText(QStringLiteral("final_vote_runoff_line"), runoffLine(runoff),
                                           TextRoles::bodySmall(), ColorRoles::ink()));
    // The same title and line are passed again as one plain text for the notice as a whole, so
    // both versions come from the same two functions and cannot drift apart.
    QWidget* banner = TeamParts::tintedNotice(QStringLiteral("final_vote_runoff"), AppColors::warning(), content,
                                              runoffTitle(runoff) + QStringLiteral(". ") + runoffLine(runoff));
    // Marked as a live region because the banner appears on a page the member may already be on,
    // without any action of theirs.
    Accessibility::setLiveRegion(banner);
    return banner;
}

QWidget* forcedParkNotice()
{
    const QString text = QStringLiteral("โหวตรอบสองยังเสมอ — ทีมยังไม่พร้อมตัดสิน ผลจึงเป็น PARK: "
                                        "ต้องบอกว่าอะไรจะทำให้กลับมาเปิด และวันที่จะกลับมาดู");
    return TeamParts::tintedNotice(QStringLiteral("final_vote_forced_park"), AppColors::info(),
                                   TeamParts::text(text, TextRoles::bodySmall(), ColorRoles::ink()), text);
}

// A bar 6 high with round ends, filled to the share.
class ShareBar : public QWidget {
public:
    // The share is held between 0 and 1, so the fill can never be wider than the track whatever
    // the counts are.
    ShareBar(qreal share, QColor fill) : m_share(std::clamp(share, 0.0, 1.0)), m_fill(fill) { setFixedHeight(6); }
    qreal share() const { return m_share; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PaletteContext::palette(this).border);
        painter.drawRoundedRect(QRectF(rect()), 3, 3);
        // An empty share draws the track alone. Otherwise the fill is that part of the width: 3 of
        // 5 votes is 0.6, which is 120 px on a bar 200 px wide.
        if (m_share > 0) {
            painter.setBrush(m_fill);
            painter.drawRoundedRect(QRectF(0, 0, width() * m_share, height()), 3, 3);
        }
    }

private:
    qreal m_share;
    QColor m_fill;
};

// A leader alone is the winner; leaders side by side are tied.
enum class Standing { none, winner, tied };

// Builds the row of one decision. Everything it shows is passed in, so the row never changes by
// itself; TallyView builds all rows again when a count, a leader or the member's own vote changes.
QWidget* tallyRow(Decision decision, int votes, int total, Standing standing, bool mine)
{
    // True for tied leaders as well. Both kinds get the coloured 2 px frame, and what tells them
    // apart is the spoken "Winner." or "Tied." added to the label below.
    const bool winner = standing != Standing::none;
    auto* frame = new TapFrame(ColorRoles::surface(), winner ? decisionColor(decision) : ColorRoles::border(),
                               winner ? 2 : 1, {});
    frame->setObjectName(QStringLiteral("final_tally_") + wireName(decision));
    auto* column = columnOf(frame, 8);
    column->setContentsMargins(16, 16, 16, 16);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(new KitIcon(DecisionStyle::icon(decision), 18, decisionColor(decision)), 0, Qt::AlignVCenter);
    top->addWidget(TeamParts::text(DecisionStyle::label(decision), TextRoles::labelLarge(), ColorRoles::ink()), 1,
                   Qt::AlignVCenter);
    if (mine)
        top->addWidget(TeamParts::keyedText(QStringLiteral("final_tally_mine"), QStringLiteral("your vote"),
                                            TextRoles::labelSmall(), ColorRoles::inkMuted()),
                       0, Qt::AlignVCenter);
    auto* number = TeamParts::keyedText(QStringLiteral("final_tally_count"), QString::number(votes),
                                        TextRoles::titleMedium(), ColorRoles::ink());
    number->setStyleAdjust([](TextStyle s) { return s.withWeight(700); });
    top->addWidget(number, 0, Qt::AlignVCenter);
    column->addLayout(top);
    // The conversion to qreal comes before the division, as whole numbers would turn 2 of 5 into
    // 0. A total of 0 gives an empty bar and avoids dividing by zero.
    column->addWidget(new ShareBar(total > 0 ? qreal(votes) / total : 0, DecisionStyle::color(decision)));
    QString label = DecisionStyle::label(decision) + QStringLiteral(". ") + QString::number(votes) + QStringLiteral(" of ") +
                    QString::number(total) + QStringLiteral(" votes.");
    if (mine)
        label += QStringLiteral(" Your vote.");
    if (standing == Standing::winner)
        label += QStringLiteral(" Winner.");
    else if (standing == Standing::tied)
        label += QStringLiteral(" Tied.");
    // The row is read as one sentence, such as "TEST. 2 of 5 votes. Your vote. Winner.", in place
    // of its separate icon, texts and bar.
    Accessibility::makeSingleNode(frame, QAccessible::Grouping, label);
    return frame;
}

// Shows the heading even for an empty list, so the caller checks for notes first, as
// TallyView::refresh does.
QWidget* minorityNotes(const TeamGameView& view)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("minority_notes"));
    auto* column = columnOf(box, 8);
    column->addWidget(TeamParts::text(QStringLiteral("เสียงที่ไม่เห็นด้วย (DISSENT RECORDED)"), TextRoles::labelSmall(),
                                      ColorRoles::inkMuted()));
    for (const TeamNote& note : view.minority) {
        column->addWidget(TeamParts::keyedText(QStringLiteral("minority_note_") + note.id(),
                                               view.nameFor(note.userId()) + QStringLiteral(": \"") + note.body() +
                                                   QLatin1Char('"'),
                                               TextRoles::bodyMedium(), ColorRoles::ink()));
    }
    return box;
}

// True while a tie still waits for its second round. With no runoff yet, a tie in the finalVote
// phase is pending; once the runoff is marked forcedPark the matter is settled and this is false.
// It also turns false as soon as the session leaves finalVote, so the bar then offers the summary.
bool revotePending(const TeamGameView& view)
{
    return view.phase == SessionPhase::finalVote && view.isFinalTie() &&
           !(view.finalRunoff && view.finalRunoff->forcedPark());
}

} // namespace

// Needs a vote of one's own and at least one leader. In a tie all leaders count as winners: with
// TEST and PARK level, a member who voted BUILD is in the minority and one who voted TEST is not.
// A member who did not vote never is.
bool isMinority(const TeamGameView& view)
{
    const QList<Decision> winners = view.winningDecisions();
    return view.myFinalDecision && !winners.isEmpty() && !winners.contains(*view.myFinalDecision);
}

// Takes the larger of the summed counts and the reported total. With counts of 2 and 1 and a
// reported total of 4 the result is 4; with no counts at all the reported total stands alone,
// which is what the waiting page needs while the split is not shown.
int finalVoteTotal(const TeamGameView& view)
{
    int total = 0;
    for (const auto& [name, count] : view.finalCounts)
        total += count;
    return std::max(total, view.finalTotal);
}

// ------------------------------------------------------------- tally

class FinalVoteScreen::TallyView : public QWidget {
public:
    // Sets up the fixed frame of the page once; the slots stay empty until refresh is called.
    TallyView(FinalVoteScreen* screen, qm::ProviderContainer& container, const QString& sessionId)
    {
        setObjectName(QStringLiteral("final_tally"));
        auto* column = columnOf(this);
        auto* list = new StepColumn(kFinalMaxWidth, QMarginsF(16, 16, 16, 16), 0);
        list->addSpacing(16);
        m_header = new KeyedSlot;
        list->addWidget(m_header);
        list->addSpacing(32);
        m_rows = new KeyedSlot;
        list->addWidget(m_rows);
        m_boxSpace = new QWidget;
        columnOf(m_boxSpace)->addSpacing(12);
        list->addWidget(m_boxSpace);
        // Made once and kept outside the keyed slots. The rows and notes around it are rebuilt as
        // the votes and notes change, while this box is only shown, hidden or given a new view, so
        // it is not replaced under a member who is using it.
        m_box = new MinorityReasonBox(container, sessionId);
        list->addWidget(m_box);
        m_notes = new KeyedSlot;
        list->addWidget(m_notes);
        list->addSpacing(32);
        list->addStretch(1);
        column->addWidget(list, 1);
        m_bar = new KeyedSlot;
        column->addWidget(m_bar);
        m_screen = screen;
    }

    // Called by render on every change while the tally is up. Each slot gets a key made from the
    // values behind it, so that an unrelated change in the session does not rebuild the widgets
    // and play their reveal again.
    void refresh(const TeamGameView& view)
    {
        const QList<Decision> winners = view.winningDecisions();
        const int total = finalVoteTotal(view);
        const bool forced = view.finalRunoff && view.finalRunoff->forcedPark();
        QStringList names;
        for (Decision winner : winners)
            names << wireName(winner);
        QStringList counts;
        for (Decision decision : kDecisions)
            counts << QString::number(countOf(view.finalCounts, decision));
        m_header->present(KeyedSlot::keyOf({names.join(QLatin1Char(',')), counts.join(QLatin1Char(',')),
                                            QString::number(forced)}),
                          [&] { return header(view, winners, total, forced); });
        const QString mine = view.myFinalDecision ? wireName(*view.myFinalDecision) : QString();
        // The member's own vote is part of this key but not of the header's, because only the rows
        // mark it.
        m_rows->present(KeyedSlot::keyOf({names.join(QLatin1Char(',')), counts.join(QLatin1Char(',')), mine}), [&] {
            auto* box = new QWidget;
            auto* column = columnOf(box, 12);
            for (int i = 0; i < kDecisions.size(); ++i) {
                const Decision decision = kDecisions[i];
                // With no leader every row gets none. One leader is the winner, and two or more
                // are all tied.
                const Standing standing = !winners.contains(decision) ? Standing::none
                                          : winners.size() > 1       ? Standing::tied
                                                                     : Standing::winner;
                // The rows come in one after another, at 0, 90, 180 and 270 ms.
                column->addWidget(new RevealIn(tallyRow(decision, countOf(view.finalCounts, decision), total, standing,
                                                        view.myFinalDecision == decision),
                                               std::chrono::milliseconds(90 * i)));
            }
            return box;
        });
        const bool minority = isMinority(view);
        // The spacer is a widget of its own so that it can be hidden along with the box. A plain
        // layout spacing would leave a gap of 12 for everyone outside the minority.
        m_boxSpace->setVisible(minority);
        m_box->setVisible(minority);
        if (minority)
            m_box->setView(view);
        // The id alone would not do as a key: the body and the writer's name are shown too, and a
        // change to either has to redraw the note.
        QStringList notes;
        for (const TeamNote& note : view.minority)
            notes << note.id() << note.body() << view.nameFor(note.userId());
        // The return type is written out because the builder returns nullptr on one path and a
        // widget on the other, from which no common type can be deduced. A null result means that
        // nothing is shown.
        m_notes->present(KeyedSlot::keyOf(notes), [&]() -> QWidget* {
            if (view.minority.isEmpty())
                return nullptr;
            auto* box = new QWidget;
            auto* column = columnOf(box);
            column->addSpacing(16);
            column->addWidget(minorityNotes(view));
            return box;
        });
        const bool host = view.isHost();
        const bool revote = revotePending(view);
        // The buttons below live on after refresh has returned, so they hold a guarded pointer and
        // a copy of the id, not references to the locals or to the view.
        QPointer<FinalVoteScreen> self(m_screen);
        const QString sessionId = view.sessionId;
        // Host and revote are all that decide which of the three contents is built. Votes coming
        // in leave the bar and its button as they are, and a change of host swaps the button for
        // the waiting line or back.
        m_bar->present(KeyedSlot::keyOf({QString::number(host), QString::number(revote)}), [self, host, revote, sessionId] {
            auto* content = new QWidget;
            auto* column = columnOf(content, 8);
            // A tie in the first round is not the end: the host starts the
            // re-vote, and nobody leaves for a summary that is not there yet.
            if (revote && host) {
                auto* start = filledButton(QStringLiteral("START THE RE-VOTE"), [self] {
                    if (self)
                        self->endRound();
                });
                start->setObjectName(QStringLiteral("final_vote_start_revote"));
                start->setFullWidth(true);
                column->addWidget(start);
            } else if (revote) {
                column->addWidget(TeamParts::keyedText(QStringLiteral("final_vote_revote_waiting"),
                                                       QStringLiteral("Waiting for the host to start the re-vote."),
                                                       TextRoles::bodySmall(), ColorRoles::inkMuted(), true));
            } else {
                auto* next = filledButton(QStringLiteral("SEE THE SUMMARY"), [self, sessionId] {
                    if (self)
                        AppNavigation::goTeamSummary(self, sessionId);
                });
                next->setObjectName(QStringLiteral("final_vote_continue"));
                next->setFullWidth(true);
                column->addWidget(next);
            }
            return TeamParts::bottomBar(content, kFinalMaxWidth);
        });
    }

private:
    // Has three outcomes: no leader, one leader, or a tie. They are checked in that order, so
    // winners.first() is reached only with exactly one entry in the list.
    static QWidget* header(const TeamGameView& view, const QList<Decision>& winners, int total, bool forced)
    {
        auto* box = new QWidget;
        auto* column = columnOf(box);
        if (winners.isEmpty()) {
            column->addWidget(TeamParts::keyedText(QStringLiteral("final_vote_headline"), QStringLiteral("No votes yet"),
                                                   TextRoles::headlineSmall(), ColorRoles::ink(), true));
            return box;
        }
        if (winners.size() == 1) {
            // One leader can still come with a forced PARK. The notice then stands above the
            // result, so that it is not taken for an ordinary win.
            if (forced) {
                column->addWidget(forcedParkNotice());
                column->addSpacing(16);
            }
            const Decision winner = winners.first();
            auto* shown = new QWidget;
            auto* inner = columnOf(shown);
            inner->addWidget(new KitIcon(DecisionStyle::icon(winner), 48, decisionColor(winner)), 0, Qt::AlignHCenter);
            inner->addSpacing(12);
            auto* label = TeamParts::keyedText(QStringLiteral("final_vote_headline"), DecisionStyle::label(winner),
                                               TextRoles::displaySmall(), ColorRoles::ink(), true);
            label->setStyleAdjust([](TextStyle s) { return s.withWeight(700); });
            inner->addWidget(label);
            inner->addSpacing(8);
            // Votes for the winner out of all votes, such as "3 / 5". The total is the one from
            // finalVoteTotal, the same number the rows use for their bars.
            inner->addWidget(TeamParts::keyedText(QStringLiteral("final_vote_winner_count"),
                                                  QString::number(countOf(view.finalCounts, winner)) +
                                                      QStringLiteral(" / ") + QString::number(total),
                                                  TextRoles::headlineSmall(), ColorRoles::inkMuted(), true));
            column->addWidget(new RevealIn(shown, 0ms));
            return box;
        }
        column->addWidget(TeamParts::keyedText(QStringLiteral("final_vote_headline"), QStringLiteral("It's a tie"),
                                               TextRoles::headlineSmall(), ColorRoles::ink(), true));
        column->addSpacing(12);
        // After a second tie no further vote follows, so the text below, which promises a re-vote,
        // must not appear. The notice of the forced PARK takes its place.
        if (forced) {
            column->addWidget(forcedParkNotice());
            return box;
        }
        const QString text = tieList(winners) +
                             QStringLiteral(" tied. A tie is not a decision: the host ends the vote again to run a re-vote "
                                            "between only these. If that ties too, the idea is PARKED with a reason and a "
                                            "date to look again.");
        QWidget* notice = TeamParts::tintedNotice(QStringLiteral("final_vote_tie_notice"), AppColors::warning(),
                                                  TeamParts::text(text, TextRoles::bodySmall(), ColorRoles::ink()), text);
        // A first tie asks the team to wait for the host, so the notice is announced and not just
        // shown.
        Accessibility::setLiveRegion(notice);
        column->addWidget(notice);
        return box;
    }

    FinalVoteScreen* m_screen = nullptr;
    KeyedSlot* m_header;
    KeyedSlot* m_rows;
    QWidget* m_boxSpace;
    MinorityReasonBox* m_box;
    KeyedSlot* m_notes;
    KeyedSlot* m_bar;
};

// ------------------------------------------------------------- choice

// The decisions (or the re-vote's), with the re-vote's banner above them.
class FinalVoteScreen::ChoiceView : public BallotChoiceView {
public:
    explicit ChoiceView(FinalVoteScreen* screen)
        : BallotChoiceView(QStringLiteral("final_vote_choice"), QStringLiteral("What should happen next?"),
                           QStringLiteral("Secret vote. Everything is revealed at once."),
                           QStringLiteral("LOCK IN MY VOTE"), QStringLiteral("final_vote_submit"), kFinalMaxWidth)
        , m_screen(screen)
    {
    }

    // Brings the page in line with the view, the pick and the sending state. The banner and the
    // cards are rebuilt only when their content changes; the pick and the sending state are then
    // set on the cards that are there.
    void refresh(const TeamGameView& view, const std::optional<Decision>& chosen, bool sending)
    {
        // Kept only when it offers a real choice: at least two options and no forced PARK. In any
        // other case it counts as no runoff, and the slot above the options stays empty.
        const std::optional<FinalRunoff> runoff =
            view.finalRunoff && view.finalRunoff->options().size() > 1 && !view.finalRunoff->forcedPark()
                ? view.finalRunoff
                : std::nullopt;
        above()->present(runoff ? runoff->toText() : QString(), [&]() -> QWidget* {
            if (!runoff)
                return nullptr;
            auto* box = new QWidget;
            auto* column = columnOf(box);
            column->addSpacing(16);
            column->addWidget(runoffBanner(*runoff));
            return box;
        });
        const QList<Decision> offered = view.finalOptions();
        QStringList names;
        for (Decision option : offered)
            names << wireName(option);
        QPointer<FinalVoteScreen> self(m_screen);
        // Keyed by the offered decisions alone, so picking one or sending it does not rebuild the
        // cards. When a re-vote narrows the options, say from four to two, the key changes and new
        // cards are made.
        options()->present(KeyedSlot::keyOf(names), [&] {
            // The old cards are on their way out when this builder runs, so the list is emptied
            // first and then holds just the new ones.
            m_cards.clear();
            auto* box = new QWidget;
            auto* column = columnOf(box, 12);
            for (Decision option : offered) {
                BallotOption* card = decisionCard(option, [self, option] {
                    if (self)
                        self->choose(option);
                });
                m_cards.emplace_back(option, card);
                column->addWidget(card);
            }
            return box;
        });
        for (const auto& [decision, card] : m_cards) {
            // The pointer is a QPointer and turns null if its card has been deleted. With no pick,
            // the comparison is false for every decision and no card is marked. While a vote is
            // being sent all cards are locked.
            if (card)
                card->setState(chosen == decision, !sending);
        }
        // A pick made before a re-vote opened stays the pick, shown or not.
        setSending(chosen.has_value(), sending, [self] {
            if (self)
                self->submit();
        });
    }

private:
    FinalVoteScreen* m_screen;
    std::vector<std::pair<Decision, QPointer<BallotOption>>> m_cards;
};

// ------------------------------------------------------------- screen

FinalVoteScreen::FinalVoteScreen(qm::ProviderContainer& container, QString sessionId, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_sessionId(std::move(sessionId))
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("final_vote_screen"));
    markAppPage(this);
    // The slot must exist before the frame, which takes it as its content, and before the first
    // render, which presents into it.
    m_body = new KeyedSlot;
    m_frame = new TeamScreenFrame(container, QStringLiteral("FINAL VOTE"), kFinalMaxWidth, m_body, this);
    columnOf(this)->addWidget(m_frame);
    // The tally stays until the member chooses SEE THE SUMMARY, so that a
    // member of the minority can still give a reason.
    m_frame->followSession(m_sessionId, [](SessionPhase phase) {
        return phase == SessionPhase::summary || phase == SessionPhase::completed;
    });
    // Comes last, as render uses m_body and m_ballot and expects a complete screen. Later renders
    // come from m_ref when the watched session changes, or from choose and submit.
    m_ref.renderNow();
}

FinalVoteScreen::~FinalVoteScreen() = default;

// Decides which page is shown. The checks run in a fixed order: no session data, then a completed
// vote, then no vote of one's own, and waiting as the rest. Completion comes before the own vote
// so that a member who never voted still gets the tally and not the choice.
void FinalVoteScreen::render(qm::WidgetRef& ref)
{
    const qm::AsyncValue<TeamGameView> session = ref.watch(teamGameStateProvider(m_sessionId));
    const TeamGameView* view = session.valueOrNull();
    if (!view) {
        // An error counts only when nothing is loading. During a retry the old error may still be
        // set, and the spinner is shown then.
        if (session.hasError() && !session.isLoading()) {
            m_body->present(QStringLiteral("lost"), [this, error = session.error()] {
                // The retry holds the container and the id by value and does not touch the screen.
                // Invalidating the provider makes it load again, and the watch above brings the
                // result back here.
                auto* failed = new ErrorStateView(QStringLiteral("Lost the session"), error,
                                                  [container = m_container, id = m_sessionId] {
                                                      container->invalidate(teamGameStateProvider(id));
                                                  });
                failed->setObjectName(QStringLiteral("final_vote_lost"));
                return failed;
            });
        } else {
            m_body->present(QStringLiteral("loading"),
                            [] { return TeamParts::centredSpinner(QStringLiteral("final_vote_loading")); });
        }
        return;
    }
    // Notices the start of a new round. Once the session has shown the member's vote, its absence
    // can only mean that voting has opened again, so the old pick is cleared: a vote for TEST
    // appears, the flag is set, the re-vote removes the vote, and flag and pick are reset. A pick
    // that was never counted did not set the flag and is kept.
    if (view->myFinalDecision) {
        m_voteCounted = true;
    } else if (m_voteCounted) {
        m_voteCounted = false;
        m_ballot.clear();
    }
    if (view->finalVoteComplete) {
        // render runs many times while the tally is up, with each new note for example. The flag
        // lets the reveal be felt once on this screen.
        if (!m_hapticPlayed) {
            m_hapticPlayed = true;
            m_container->read(hapticServiceProvider)->finalReveal();
        }
        // The key is constant, so the view is built on the first of these renders and then kept.
        // m_tally remembers it, and the refresh below runs every time, also right after building.
        m_body->present(QStringLiteral("tally"), [this] {
            auto* built = new TallyView(this, *m_container, m_sessionId);
            m_tally = built;
            return built;
        });
        if (m_tally)
            m_tally->refresh(*view);
        return;
    }
    if (!view->myFinalDecision) {
        m_body->present(QStringLiteral("choice"), [this] {
            auto* built = new ChoiceView(this);
            m_choice = built;
            return built;
        });
        // The choice page follows the same pattern: built once, then refreshed with the pick and
        // the sending state from m_ballot, which the session knows nothing about.
        if (m_choice)
            m_choice->refresh(*view, m_ballot.chosen(), m_ballot.isSending());
        return;
    }
    const Decision mine = *view->myFinalDecision;
    const int counted = finalVoteTotal(*view);
    const int expected = expectedTotal(*view);
    const bool host = view->isHost();
    QPointer<FinalVoteScreen> self(this);
    // This page has no refresh method, so every value it shows is part of the key. When the count
    // goes from 2 to 3 of 5, the key differs and the page is built again.
    m_body->present(KeyedSlot::keyOf({QStringLiteral("waiting"), wireName(mine), QString::number(counted),
                                      QString::number(expected), QString::number(host)}),
                    [mine, counted, expected, host, self] {
                        // Stays null for everyone but the host, and ballotWaitingView then leaves
                        // out the control and the space above it.
                        QWidget* end = nullptr;
                        if (host) {
                            end = textButton(QStringLiteral("END THE VOTE"), [self] {
                                if (self)
                                    self->endRound();
                            });
                            end->setObjectName(QStringLiteral("final_vote_end"));
                        }
                        return ballotWaitingView(
                            QStringLiteral("final_vote_waiting"),
                            new KitIcon(DecisionStyle::icon(mine), 40, decisionColor(mine)),
                            TeamParts::keyedText(QStringLiteral("final_vote_you_voted"),
                                                 QStringLiteral("You voted ") + DecisionStyle::label(mine),
                                                 TextRoles::headlineSmall(), ColorRoles::ink(), true),
                            QStringLiteral("Everything is revealed at once."), counted, expected,
                            kFinalMaxWidth, end);
                    });
}

// m_ballot is a plain member that m_ref does not watch, so the screen has to be rendered by hand
// to show the new pick. Nothing is sent yet, and the pick may still be changed.
void FinalVoteScreen::choose(Decision decision)
{
    m_ballot.choose(decision);
    m_ref.renderNow();
}

QCoro::Task<> FinalVoteScreen::submit()
{
    // Named first: temporaries inside a co_await expression are miscompiled.
    const std::shared_ptr<TeamGameActions> actions = m_container->read(teamGameActionsProvider(m_sessionId));
    // Ballot::cast checks this after each wait and stops once the screen is gone, before it would
    // touch its own members, which go with the screen.
    QPointer<QWidget> owner(this);
    // Holds the shared actions and not the screen, so a vote already on its way does not depend on
    // the screen staying open. A refused vote is not reported here: the session then still has no
    // myFinalDecision, and the choice page comes back with the pick in place.
    std::function<QCoro::Task<>(Decision)> send = [actions](Decision decision) {
        return ignoreOutcome(actions->voteFinal(decision));
    };
    std::shared_ptr<HapticService> haptics = m_container->read(hapticServiceProvider);
    // A plain this is enough, because cast calls it either before the first wait or straight after
    // finding the owner alive.
    std::function<void()> changed = [this] { m_ref.renderNow(); };
    co_await m_ballot.cast(std::move(owner), std::move(send), std::move(haptics), std::move(changed));
}

// Used by both host buttons, END THE VOTE on the waiting page and START THE RE-VOTE under a tie.
// The screen changes nothing itself; what follows arrives as a new session state through render.
// The shared pointer keeps the actions alive during the wait, and no member is used after it.
QCoro::Task<> FinalVoteScreen::endRound()
{
    // Ending the round is the phase change to the summary: the server closes
    // it on the ballots cast, and a tied first round starts the re-vote.
    const std::shared_ptr<TeamGameActions> actions = m_container->read(teamGameActionsProvider(m_sessionId));
    co_await actions->advancePhase(SessionPhase::summary);
}

} // namespace qm
