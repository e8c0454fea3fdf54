/*
 * Shows the step after a daily answer, where the user applies the card's principle to another
 * topic and can save that line or leave it for later. The text, the error and the busy flag live
 * in the state of DailyCardScreen: the field and the buttons act through the screen, and its
 * changed signal brings the result back. Whether there is a worked example decides the layout, so
 * a change there rebuilds the column, while other changes only refresh its controls. A rebuild
 * comes before the first refresh, which uses the widgets without checking them.
 */
#include "features/solo/screens/daily_bridge_step.h"

#include "core/theme/deck_style.h"
#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/section_views.h"
#include "core/widgets/text_views.h"
#include "features/cards/worked_example_card.h"
#include "features/closeout/bridge_line.h"
#include "features/solo/screens/daily_later_button.h"
#include "features/solo/screens/daily_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

DailyBridgeStep::DailyBridgeStep(DailyCardScreen& screen, const ThinkingCard& card, QWidget* parent)
    : QWidget(parent), m_screen(screen), m_card(card)
{
    columnOf(this);
    rebuild();
    // The step is the context of the connection, so the signal no longer reaches it once it is
    // destroyed.
    connect(&screen, &DailyCardScreen::changed, this, [this] {
        if (m_withExample != m_screen.state().workedExample.has_value())
            rebuild();
        else
            refresh();
    });
}

// Replaces the whole column and points the control members at the new widgets, ending with a
// refresh so that they start with the current error and busy state.
void DailyBridgeStep::rebuild()
{
    if (m_column) {
        // Hidden at once so that it takes no room beside its successor, but deleted later: the
        // change may have started in one of its own controls, whose handler could still be
        // running.
        m_column->hide();
        m_column->deleteLater();
    }
    // Remembered for the changed handler, which compares it with the state to choose between
    // rebuild and refresh.
    m_withExample = m_screen.state().workedExample.has_value();
    auto* list = new StepColumn();
    list->setObjectName(QStringLiteral("daily_bridge_step"));
    m_column = list;
    layout()->addWidget(list);

    // Only the example brings the user's own answer back on screen, so that the two can be
    // compared.
    if (const std::optional<WorkedExample>& example = m_screen.state().workedExample) {
        list->addWidget(new SectionLabel(QStringLiteral("คำตอบของคุณ")));
        auto* own = new KitText(QStringLiteral("\"") + m_screen.state().answer.trimmed() + QStringLiteral("\""),
                                TextRoles::bodyMedium(), ColorRoles::ink());
        own->setObjectName(QStringLiteral("daily_own_answer"));
        list->addWidget(own);
        list->addSpacing(12);
        list->addWidget(new WorkedExampleCard(*example));
        list->addSpacing(20);
    }
    list->addWidget(new SectionLabel(QStringLiteral("หลักเบื้องหลังการ์ดนี้")));
    const DeckStyle& style = DeckStyle::of(m_card.deck());
    auto* content = new QWidget;
    auto* column = columnOf(content, 8);
    auto* deckRow = new QWidget(content);
    auto* row = new QHBoxLayout(deckRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new KitIcon(style.icon, 14, ColorRoles::fixed(style.color), deckRow));
    row->addWidget(new KitText(style.label, TextRoles::labelSmall(), ColorRoles::accentText(style.color), deckRow), 1);
    column->addWidget(deckRow);
    auto* principle = new KitText(deckPrinciple(m_card.deck()), TextRoles::bodyMedium(), ColorRoles::ink(), content);
    principle->setObjectName(QStringLiteral("daily_bridge_principle"));
    column->addWidget(principle);
    list->addWidget(new AppCard(content, AppCard::insetsAll(20), false, {},
                                ColorRoles::surfaceAlt()));
    list->addSpacing(20);
    const QString asked = QStringLiteral("ใช้กับเรื่องอื่นได้ยังไง?");
    const QString hint = QStringLiteral("เรื่องงานหรือเรื่องชีวิตที่ไม่ใช่การ์ดนี้ — หนึ่งบรรทัด");
    list->addWidget(new KitText(asked, TextRoles::headlineSmall()));
    list->addSpacing(4);
    list->addWidget(new KitText(hint, TextRoles::bodySmall(), ColorRoles::inkMuted()));
    list->addSpacing(12);
    // The callbacks below hold a guarded pointer and do nothing once the screen has gone.
    QPointer<DailyCardScreen> screen(&m_screen);
    m_field = new GrowingTextField(2, 4);
    m_field->setObjectName(QStringLiteral("daily_bridge_input"));
    // Read by the question it answers, the line under the question after it.
    m_field->setAccessibleName(asked);
    m_field->setAccessibleDescription(hint);
    m_field->setPlaceholderText(QStringLiteral("เช่น ตอนประชุมทีม ฉันจะถามตัวเลขก่อนความเห็น"));
    // Filled before the change callback is set, so this first text isn't sent back to the flow.
    m_field->setText(m_screen.state().bridge);
    m_field->setOnChanged([screen](const QString& text) {
        if (screen)
            screen->flow().setBridgeText(text);
    });
    list->addWidget(m_field);
    list->addSpacing(4);
    m_error = new ValidationLine;
    m_error->setObjectName(QStringLiteral("daily_error"));
    list->addWidget(m_error);
    list->addSpacing(12);
    m_save = filledButton(QStringLiteral("SAVE"), [screen] {
        if (screen)
            screen->run("save daily bridge", [](DailyCardScreen& s) { return s.flow().saveBridge(); });
    });
    m_save->setObjectName(QStringLiteral("daily_bridge_save"));
    list->addWidget(m_save);
    list->addSpacing(4);
    m_later = dailyLaterButton(m_screen);
    list->addWidget(m_later, 0, Qt::AlignHCenter);
    list->addStretch(1);
    refresh();
}

// Copies the state into the existing controls. While busy, the field and both buttons are
// disabled, so a save can't be started twice from here.
void DailyBridgeStep::refresh()
{
    const bool busy = m_screen.state().busy;
    m_field->setEnabled(!busy);
    // Typed text comes back through the state unchanged; writing it again could move the cursor,
    // so only a real difference is set.
    if (m_field->text() != m_screen.state().bridge)
        m_field->setText(m_screen.state().bridge);
    m_error->setMessage(m_screen.state().error);
    m_save->setEnabled(!busy);
    m_later->setEnabled(!busy);
}

} // namespace qm
