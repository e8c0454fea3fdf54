/*
 * Builds and paints one card of the close for a watcher. The constructor creates the widget tree
 * once and wires the chips and the send button to the callbacks it was given. After that update()
 * brings in new state, and holdInput() moves an input made elsewhere into the note row. The
 * answer, the note and its sent mark are not stored here, so the caller passes them with each
 * update(). The current flag is kept, because paintEvent() needs it between updates.
 */
#include "features/multiplayer/widgets/team_close_page_card.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr AppIcon kSendIcon{0xe163};
const QColor kCurrentBlue = AppColors::info();

} // namespace

TeamClosePageCard::TeamClosePageCard(TeamCloseField page, Decision decision, std::function<void(bool agree)> onChoose,
                                     std::function<void()> onSend, QWidget* parent)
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
                            ColorRoles::accentText(kCurrentBlue, 0.08), this);
    labelRow->addWidget(m_current, 0, Qt::AlignRight);
    column->addLayout(labelRow);
    m_value = new KitText({}, TextRoles::bodyMedium(), ColorRoles::ink(), this);
    column->addWidget(m_value);

    // The pair is a group named by its page: every page has the same two.
    auto* chipBox = new QWidget(this);
    Accessibility::setRole(chipBox, QAccessible::Grouping);
    chipBox->setAccessibleName(teamClosePageLabel(page, decision));
    auto* chips = new QHBoxLayout(chipBox);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    // Each chip holds its own copy of onChoose and ignores the bool it is called with: which chip
    // was pressed decides the answer. Both start unselected, and update() sets them from the
    // choice.
    m_agree = new ChoiceChip(QStringLiteral("เห็นด้วย"), false, [onChoose](bool) { onChoose(true); }, chipBox);
    m_agree->setObjectName(QStringLiteral("team_close_agree_") + name);
    m_object = new ChoiceChip(QStringLiteral("มีข้อแย้ง"), false, [onChoose](bool) { onChoose(false); }, chipBox);
    m_object->setObjectName(QStringLiteral("team_close_object_") + name);
    chips->addWidget(m_agree);
    chips->addWidget(m_object);
    chips->addStretch(1);
    column->addWidget(chipBox);

    m_noteRow = new QWidget(this);
    auto* noteRow = new QHBoxLayout(m_noteRow);
    noteRow->setContentsMargins(0, 0, 0, 0);
    noteRow->setSpacing(4);
    m_send = new IconButton(kSendIcon, QStringLiteral("บันทึกข้อแย้ง"), std::move(onSend), 20, 40, m_noteRow);
    m_send->setObjectName(QStringLiteral("team_close_objection_send_") + name);
    m_send->setToolTip(QStringLiteral("บันทึกข้อแย้ง"));
    noteRow->addStretch(1);
    noteRow->addWidget(m_send);
    column->addWidget(m_noteRow);
    m_noteRow->hide();
}

void TeamClosePageCard::holdInput(LineField* input, QWidget* note)
{
    // The cast is valid because the constructor gave m_noteRow a QHBoxLayout; keep the two in
    // step.
    auto* row = static_cast<QHBoxLayout*>(m_noteRow->layout());
    // An input placed earlier sits in a box whose parent is m_noteRow, so a repeated call ends
    // here instead of wrapping it again.
    if (input->parentWidget() && input->parentWidget()->parentWidget() == m_noteRow)
        return;
    // The input with the line under it that says what its limit kept.
    auto* box = new QWidget(m_noteRow);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    input->setParent(box);
    column->addWidget(input);
    if (note) {
        note->setParent(box);
        column->addWidget(note);
    }
    // The constructor left the row as stretch, button. Inserting at 0 makes it box, stretch,
    // button, which is why the stretch is looked for at index 1. takeAt() hands the item over, so
    // it is deleted here.
    row->insertWidget(0, box, 1);
    // The stretch that kept the button right is no longer needed.
    if (QLayoutItem* item = row->itemAt(1); item && item->spacerItem())
        delete row->takeAt(1);
    // setParent() hides the widget it moves, so the input has to be shown again.
    input->show();
}

void TeamClosePageCard::update(const QString& value, bool current, std::optional<bool> choice, bool hasInput,
                               bool sent, bool closed)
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
    // The choice has three states. An empty optional equals neither true nor false, so a page
    // without an answer selects no chip and opens no note row.
    m_agree->setSelected(choice == true);
    m_object->setSelected(choice == false);
    m_agree->setVisible(!closed);
    m_object->setVisible(!closed);
    m_noteRow->setVisible(!closed && choice == false && hasInput);
    m_send->setGlyph(sent ? KitIcons::check : kSendIcon);
    // The six-argument update() hides the base class's repaint call, so it must be named in full.
    // Without it a change of m_isCurrent might not reach the tint.
    QWidget::update();
}

void TeamClosePageCard::paintEvent(QPaintEvent*)
{
    const AppPalette& palette = PaletteContext::palette(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen one unit wide is centred on its path. Moving the box in by 0.5 keeps the whole line
    // inside: in a card 200 wide it runs from 0.5 to 199.5, and the stroke covers 0 to 200.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 16, 16);
    // The constructor passes the same 0.08 to accentText() for the label on this tint, so change
    // both together.
    painter.fillPath(path, m_isCurrent ? AppColors::withOpacity(kCurrentBlue, 0.08) : palette.surface);
    painter.setPen(QPen(m_isCurrent ? AppColors::withOpacity(kCurrentBlue, 0.6) : palette.border, 1));
    painter.drawPath(path);
}

} // namespace qm
