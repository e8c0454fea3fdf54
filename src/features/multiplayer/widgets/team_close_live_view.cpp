#include "features/multiplayer/widgets/team_close_live_view.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/palette_context.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/view_finder.h"
#include "features/multiplayer/widgets/team_close_clock.h"

#include "qm/errors.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qm {

namespace {

using F = TeamCloseField;

constexpr AppIcon kSendIcon{0xe163};
constexpr AppIcon kCheckIcon{0xe5ca};
const QColor kAccentBlue = AppColors::info();

} // namespace

class TeamCloseLiveView::PageCard : public QWidget {
public:
    PageCard(TeamCloseLiveView& view, F page, Decision decision, QWidget* parent)
        : QWidget(parent), m_page(page)
    {
        const QString name = valueName(page);
        setObjectName(QStringLiteral("team_close_live_") + name);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 14, 16, 14);
        column->setSpacing(8);
        auto* labelRow = new QHBoxLayout();
        labelRow->addWidget(new KitText(teamClosePageLabel(page, decision), TextRoles::labelSmall(),
                                        ColorRoles::inkMuted(), this),
                            1);
        // On the current row's tint of the same blue.
        m_current = new KitText(QStringLiteral("กำลังจด"), TextRoles::labelSmall(),
                                ColorRoles::accentText(kAccentBlue, 0.08), this);
        labelRow->addWidget(m_current, 0, Qt::AlignRight);
        column->addLayout(labelRow);
        m_value = new KitText({}, TextRoles::bodyMedium(), ColorRoles::ink(), this);
        column->addWidget(m_value);

        auto* chips = new QHBoxLayout();
        chips->setSpacing(8);
        TeamCloseLiveView* owner = &view;
        m_agree = new ChoiceChip(QStringLiteral("เห็นด้วย"), false, [owner, page](bool) { owner->tap(page, true); },
                                 this);
        m_agree->setObjectName(QStringLiteral("team_close_agree_") + name);
        m_object = new ChoiceChip(QStringLiteral("มีข้อแย้ง"), false,
                                  [owner, page](bool) { owner->tap(page, false); }, this);
        m_object->setObjectName(QStringLiteral("team_close_object_") + name);
        chips->addWidget(m_agree);
        chips->addWidget(m_object);
        chips->addStretch(1);
        column->addLayout(chips);

        m_noteRow = new QWidget(this);
        auto* noteRow = new QHBoxLayout(m_noteRow);
        noteRow->setContentsMargins(0, 0, 0, 0);
        noteRow->setSpacing(4);
        m_send = new IconButton(kSendIcon, QStringLiteral("บันทึกข้อแย้ง"), [owner, page] { owner->sendNote(page); },
                                20, 40, m_noteRow);
        m_send->setObjectName(QStringLiteral("team_close_objection_send_") + name);
        m_send->setToolTip(QStringLiteral("บันทึกข้อแย้ง"));
        noteRow->addStretch(1);
        noteRow->addWidget(m_send);
        column->addWidget(m_noteRow);
        m_noteRow->hide();
    }

    F page() const { return m_page; }

    // Places the page's objection input in the note row (once).
    void holdInput(LineField* input)
    {
        auto* row = static_cast<QHBoxLayout*>(m_noteRow->layout());
        if (input->parentWidget() == m_noteRow)
            return;
        input->setParent(m_noteRow);
        row->insertWidget(0, input, 1);
        // The stretch that kept the button right is no longer needed.
        if (QLayoutItem* item = row->itemAt(1); item && item->spacerItem())
            delete row->takeAt(1);
        input->show();
    }

    void update(const QString& value, bool current, std::optional<bool> choice, bool hasInput, bool sent,
                bool closed)
    {
        m_isCurrent = current;
        m_current->setVisible(current);
        if (value.isEmpty()) {
            m_value->setText(QStringLiteral("ยังไม่ได้เขียน"));
            m_value->setColor(ColorRoles::inkMuted());
        } else {
            m_value->setText(value);
            m_value->setColor(ColorRoles::ink());
        }
        m_agree->setSelected(choice == true);
        m_object->setSelected(choice == false);
        m_agree->setVisible(!closed);
        m_object->setVisible(!closed);
        m_noteRow->setVisible(!closed && choice == false && hasInput);
        m_send->setGlyph(sent ? kCheckIcon : kSendIcon);
        QWidget::update();
    }

    bool isCurrent() const { return m_isCurrent; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppPalette& palette = PaletteContext::palette(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, 16, 16);
        painter.fillPath(path, m_isCurrent ? AppColors::withOpacity(kAccentBlue, 0.08) : palette.surface);
        painter.setPen(QPen(m_isCurrent ? AppColors::withOpacity(kAccentBlue, 0.6) : palette.border, 1));
        painter.drawPath(path);
    }

private:
    F m_page;
    bool m_isCurrent = false;
    KitText* m_current;
    KitText* m_value;
    ChoiceChip* m_agree;
    ChoiceChip* m_object;
    QWidget* m_noteRow;
    IconButton* m_send;
};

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
    // The objection inputs outlive the cards that hold them.
    for (auto& [page, input] : m_inputs) {
        if (input) {
            input->hide();
            input->setParent(this);
        }
    }
    for (PageCard* card : m_pageCards) {
        card->hide();
        card->deleteLater();
    }
    m_pageCards.clear();
    m_shownPages = teamClosePagesFor(m_config.decision);
    for (F page : m_shownPages) {
        auto* card = new PageCard(*this, page, m_config.decision, this);
        m_cards->addWidget(card);
        m_pageCards.append(card);
        if (auto it = m_inputs.find(page); it != m_inputs.end() && it->second)
            card->holdInput(it->second);
    }
    refresh();
}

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
    const qm::Instant moment = now();
    for (PageCard* card : m_pageCards) {
        const F page = card->page();
        const auto input = m_inputs.find(page);
        const bool hasInput = input != m_inputs.end() && input->second;
        card->update(teamCloseFieldValue(page, m_config.draft, moment).trimmed(), m_config.writerPage == page,
                     choiceOn(page), hasInput, m_sent.contains(page), m_config.closed);
    }
}

QCoro::Task<> TeamCloseLiveView::tap(F page, bool agree)
{
    m_local[page] = agree;
    if (!agree && (m_inputs.find(page) == m_inputs.end() || !m_inputs[page])) {
        auto* input = new LineField(QStringLiteral("หนึ่งบรรทัด: แย้งตรงไหน (ไม่บังคับ)"), this);
        input->setObjectName(QStringLiteral("team_close_objection_") + valueName(page));
        input->setMaxLength(500);
        input->setOnSubmitted([this, page](const QString&) { sendNote(page); });
        m_inputs[page] = input;
        for (PageCard* card : m_pageCards) {
            if (card->page() == page)
                card->holdInput(input);
        }
    }
    m_sent.remove(page);
    refresh();
    const auto send = m_config.onAck;
    if (!send)
        co_return;
    try {
        co_await send(page, agree, QString());
    } catch (...) {
        qDebug().noquote() << QStringLiteral("close ack failed:") << qm::errorText(std::current_exception());
    }
}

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
        co_return;
    }
    if (!self || !stillShown(this))
        co_return;
    m_sent.insert(page);
    refresh();
}

} // namespace qm
