#include "features/solo/closeout/action_review_page.h"

#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "features/solo/closeout/action_page_copy.h"
#include "features/solo/closeout/action_text_page.h"
#include "features/solo/closeout/label_value_row.h"
#include "features/solo/controller/close_out_flow.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qm {

namespace {

// One tappable review row: label, value (with its source tag) and a pencil.
class ReviewRow : public QAbstractButton {
public:
    ReviewRow(const QString& label, const QString& value, std::optional<std::pair<QString, QString>> tag,
              QWidget* parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // A button's own policy would hold the row at its text's full width.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        auto* name = new KitText(label, TextRoles::bodySmall(), ColorRoles::inkMuted(), this);
        name->setFixedWidth(112);
        row->addWidget(name, 0, Qt::AlignTop);
        auto* column = new QVBoxLayout();
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        const QString shown = value.trimmed().isEmpty() ? QStringLiteral("—") : value;
        auto* text = new KitText(shown, TextRoles::bodyMedium(), ColorRoles::ink(), this);
        text->setMaxLines(3);
        column->addWidget(text);
        QString spoken = label + QStringLiteral(": ") + shown;
        if (tag) {
            auto* tagText = new KitText(tag->second, TextRoles::bodySmall(), ColorRoles::inkMuted(), this);
            tagText->setObjectName(tag->first);
            column->addWidget(tagText);
            spoken += QStringLiteral(", ") + tag->second;
        }
        row->addLayout(column, 1);
        row->addWidget(new KitIcon(KitIcons::edit, 16, ColorRoles::inkMuted(), this), 0, Qt::AlignTop);
        Accessibility::makeSingleNode(this, QAccessible::Button, spoken);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette& palette = PaletteContext::palette(this);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        painter.fillPath(path, underMouse() || isDown() ? palette.surfaceAlt : palette.surface);
        painter.setPen(QPen(hasFocus() ? palette.ink : palette.border, 1));
        painter.drawPath(path);
    }
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }
};

} // namespace

ActionReviewPage::ActionReviewPage(CloseOutFlow& flow, std::optional<Decision> decision,
                                   const QList<PromptInputSeed>& seeds, QWidget* parent)
    : StepperPage(parent)
{
    setObjectName(QStringLiteral("action_review"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new KitText(QStringLiteral("ทบทวนก่อนบันทึก"), TextRoles::titleMedium(), ColorRoles::ink(), this));
    column->addSpacing(4);
    column->addWidget(new KitText(QStringLiteral("ข้อที่มีป้าย \"จากที่คุณเขียนไว้\" เติมจากคำตอบของคุณ ส่วน \"ค่าเริ่มต้น\" "
                                                 "ตั้งให้ก่อน — แตะเพื่อดูหรือแก้"),
                                  TextRoles::bodySmall(), ColorRoles::inkMuted(), this));
    column->addSpacing(12);

    const NextAction action = flow.currentAction();
    const qm::Instant now = flow.clock().now();
    CloseOutFlow* owner = &flow;
    bool first = true;
    for (ActionField field : flow.fields(decision)) {
        if (field == ActionField::notes)
            continue;
        std::optional<std::pair<QString, QString>> tag;
        if (flow.prefilled().count(field))
            tag = std::pair(QStringLiteral("review_prefilled_") + valueName(field), QStringLiteral("จากที่คุณเขียนไว้"));
        else if (flow.defaulted().count(field))
            tag = std::pair(QStringLiteral("review_default_") + valueName(field), QStringLiteral("ค่าเริ่มต้น"));
        auto* row = new ReviewRow(reviewLabel(field), reviewValue(field, action, now), tag, this);
        row->setObjectName(QStringLiteral("review_edit_") + valueName(field));
        connect(row, &QAbstractButton::clicked, this, [owner, field] { owner->edit(field); });
        if (!first)
            column->addSpacing(8);
        first = false;
        column->addWidget(row);
    }

    if (!seeds.isEmpty()) {
        column->addSpacing(20);
        column->addWidget(
            new KitText(QStringLiteral("ลงใน prompt ให้ด้วย"), TextRoles::sectionLabel(), ColorRoles::inkMuted(), this));
        column->addSpacing(8);
        for (const PromptInputSeed& seed : seeds) {
            auto* row = new LabelValueRow(promptSeedLabel(seed.input), seed.value, this);
            row->setObjectName(QStringLiteral("review_seed_") + valueName(seed.input));
            column->addWidget(row);
        }
        column->addSpacing(4);
        column->addWidget(new KitText(QStringLiteral("แก้ได้ในหน้าสรุปหรือใน canvas"), TextRoles::bodySmall(),
                                      ColorRoles::inkMuted(), this));
    }

    column->addSpacing(16);
    m_notes = new ActionTextPage(flow, ActionField::notes, notesCopy(), this);
    column->addWidget(m_notes);
}

void ActionReviewPage::sync()
{
    m_notes->sync();
}

} // namespace qm
