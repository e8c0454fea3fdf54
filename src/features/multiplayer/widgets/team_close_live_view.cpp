/*
 * Keeps a column of page cards in step with a close that another member writes, and sends this
 * member's agreement or objection page by page. New state comes in through reconfigure(), which
 * refreshes the cards in place or rebuilds them; taps and notes come back through the cards'
 * callbacks to tap() and sendNote() and go out through the config's onAck. Choices, sent marks and
 * objection inputs are held here by page, not in the cards, so they survive a rebuild.
 */
#include "features/multiplayer/widgets/team_close_live_view.h"

#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/view_finder.h"
#include "features/multiplayer/widgets/team_close_clock.h"
#include "features/multiplayer/widgets/team_close_page_card.h"

#include "qm/errors.h"

#include <QDebug>
#include <QVBoxLayout>

namespace qm {

namespace {

using F = TeamCloseField;

// What the server keeps of one objection, in characters as seen.
constexpr int kMaxObjection = 500;

} // namespace

TeamCloseLiveView::TeamCloseLiveView(TeamCloseLiveConfig config, QWidget* parent)
    : QWidget(parent), m_config(std::move(config))
{
    setObjectName(QStringLiteral("team_close_live"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_intro = new KitText({}, TextRoles::bodySmall(), ColorRoles::inkMuted(), this);
    m_intro->setObjectName(QStringLiteral("team_close_live_intro"));
    column->addWidget(m_intro);
    m_cards = new QVBoxLayout();
    m_cards->setSpacing(12);
    column->addLayout(m_cards);
    rebuildCards();
}

TeamCloseLiveView::~TeamCloseLiveView() = default;

void TeamCloseLiveView::reconfigure(TeamCloseLiveConfig config)
{
    // Compared before the move below replaces the old config. The decision counts as well as the
    // pages, because each card is given it on construction.
    const bool samePages = teamClosePagesFor(config.decision) == m_shownPages
        && config.decision == m_config.decision;
    m_config = std::move(config);
    if (samePages)
        refresh();
    else
        rebuildCards();
}

qm::Instant TeamCloseLiveView::now() const
{
    return teamCloseNow(this);
}

void TeamCloseLiveView::rebuildCards()
{
    // The objection inputs and their notes outlive the cards that hold them.
    for (auto& [page, input] : m_inputs) {
        // Deleting a widget deletes its children, so the inputs must move to this view before
        // their cards go, or the text typed in them would be lost.
        if (input) {
            input->hide();
            input->setParent(this);
        }
    }
    for (auto& [page, note] : m_cutNotes) {
        if (note) {
            note->hide();
            note->setParent(this);
        }
    }
    // Hidden at once because deleteLater() leaves them alive until the event loop runs, and
    // deferred because a card may still be handling an event.
    for (TeamClosePageCard* card : m_pageCards) {
        card->hide();
        card->deleteLater();
    }
    m_pageCards.clear();
    m_shownPages = teamClosePagesFor(m_config.decision);
    for (F page : m_shownPages) {
        auto* card = new TeamClosePageCard(
            page, m_config.decision, [this, page](bool agree) { tap(page, agree); }, [this, page] { sendNote(page); },
            this);
        m_cards->addWidget(card);
        m_pageCards.append(card);
        // An input whose page is not among the new cards stays hidden in the map, and returns with
        // its text when the page does.
        if (auto it = m_inputs.find(page); it != m_inputs.end() && it->second)
            card->holdInput(it->second, m_cutNotes[page]);
    }
    // New cards have not been given values yet; refresh() fills them.
    refresh();
}

// A tap made here wins over the acks in the config, so it shows at once and is not undone by a
// config that does not carry it yet. No value means the member has not chosen.
std::optional<bool> TeamCloseLiveView::choiceOn(F page) const
{
    if (auto it = m_local.find(page); it != m_local.end())
        return it->second;
    if (auto it = m_config.myAcks.find(page); it != m_config.myAcks.end())
        return it->second;
    return std::nullopt;
}

void TeamCloseLiveView::refresh()
{
    m_intro->setText(m_config.writerName
                     + QStringLiteral(" กำลังจดการปิดของทีม — คุณไม่ต้องกรอกอะไร ดูไปพร้อมกัน แล้วแตะ เห็นด้วย / "
                                      "มีข้อแย้ง ได้ทีละข้อ (ไม่บังคับ)"));
    // A saved close has no chips left to tap: the line that asks for them goes too.
    m_intro->setVisible(!m_config.closed);
    // One moment for the whole pass, so all cards work their values out against the same time.
    const qm::Instant moment = now();
    for (TeamClosePageCard* card : m_pageCards) {
        const F page = card->page();
        const auto input = m_inputs.find(page);
        const bool hasInput = input != m_inputs.end() && input->second;
        card->update(teamCloseFieldValue(page, m_config.draft, moment).trimmed(), m_config.writerPage == page,
                     choiceOn(page), hasInput, m_sent.contains(page), m_config.closed);
    }
}

// Records the choice and shows it before sending, so the card answers without waiting for the
// server. A failed send is logged and the choice stays as tapped.
QCoro::Task<> TeamCloseLiveView::tap(F page, bool agree)
{
    m_local[page] = agree;
    // The first objection on a page creates its input; later ones find it and keep its text. The
    // find() comes first so that operator[] does not insert an empty entry.
    if (!agree && (m_inputs.find(page) == m_inputs.end() || !m_inputs[page])) {
        auto* input = new LineField(QStringLiteral("หนึ่งบรรทัด: แย้งตรงไหน (ไม่บังคับ)"), this);
        input->setObjectName(QStringLiteral("team_close_objection_") + valueName(page));
        KitText* cut = limitWithNote(input, kMaxObjection, QStringLiteral("team_close_objection_cut_") + valueName(page));
        input->setOnSubmitted([this, page](const QString&) { sendNote(page); });
        m_inputs[page] = input;
        m_cutNotes[page] = cut;
        for (TeamClosePageCard* card : m_pageCards) {
            if (card->page() == page)
                card->holdInput(input, cut);
        }
    }
    // A new tap clears the sent mark, so an earlier note no longer shows as sent under the new
    // choice.
    m_sent.remove(page);
    refresh();
    // The copy lives in the coroutine's frame, so the callback survives a reconfigure() or the
    // view's end during the wait. Nothing after the co_await uses the view, so no guard is needed
    // here.
    const auto send = m_config.onAck;
    if (!send)
        co_return;
    try {
        co_await send(page, agree, QString());
    } catch (...) {
        qDebug().noquote() << QStringLiteral("close ack failed:") << qm::errorText(std::current_exception());
    }
}

// Reached from the card's send action and from submitting the input. A missing input or blank text
// sends nothing.
QCoro::Task<> TeamCloseLiveView::sendNote(F page)
{
    const auto input = m_inputs.find(page);
    const QString note = input != m_inputs.end() && input->second ? input->second->text().trimmed() : QString();
    if (note.isEmpty())
        co_return;
    const auto send = m_config.onAck;
    if (!send)
        co_return;
    QPointer<TeamCloseLiveView> self(this);
    try {
        co_await send(page, false, note);
    } catch (...) {
        qDebug().noquote() << QStringLiteral("close objection failed:") << qm::errorText(std::current_exception());
        // Leaves before the sent mark is set, so the note stays in its input and can be sent
        // again.
        co_return;
    }
    // The view may have been destroyed while waiting, so self is tested before this is used.
    if (!self || !stillShown(this))
        co_return;
    m_sent.insert(page);
    refresh();
}

} // namespace qm
