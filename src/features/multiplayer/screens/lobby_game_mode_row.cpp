/*
 * Shows the room's session type, card count and duration as two labels and one sentence for screen
 * readers. The constructor and setRoom() start a render, which combines the row's own copy of the
 * room with the session type stored for that room's id, watched through a provider.
 */
#include "features/multiplayer/screens/lobby_game_mode_row.h"

#include "core/widgets/accessibility.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "data/local/sprint_recipes.h"
#include "features/multiplayer/data/active_room_store.h"
#include "features/multiplayer/model/team_session_type.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm {

LobbyGameModeRow::LobbyGameModeRow(qm::ProviderContainer& container, const Room& room)
    : m_room(room), m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("lobby_game_mode"));
    auto* row = rowOf(this, 12);
    auto* texts = new QWidget;
    auto* column = columnOf(texts, 2);
    column->addWidget(new KitText(QStringLiteral("GAME MODE"), TextRoles::sectionLabel(), ColorRoles::inkMuted()));
    m_type = new KitText({}, TextRoles::titleSmall(), ColorRoles::ink());
    m_type->setObjectName(QStringLiteral("lobby_game_mode_type"));
    column->addWidget(m_type);
    row->addWidget(texts, 1);
    m_duration = new KitText({}, TextRoles::bodySmall(), ColorRoles::inkMuted());
    m_duration->setObjectName(QStringLiteral("lobby_game_mode_duration"));
    m_duration->setSingleLine(true);
    row->addWidget(m_duration, 0, Qt::AlignVCenter);
    // Comes last because render() writes to both labels straight away.
    m_ref.renderNow();
}

// Refreshes also arrive for changes that do not matter here, such as a member getting ready, so
// the same session type ends the call. The other fields of m_room may therefore be older than the
// lobby's room.
void LobbyGameModeRow::setRoom(const Room& room)
{
    if (room.sessionType() == m_room.sessionType())
        return;
    m_room = room;
    m_ref.renderNow();
}

void LobbyGameModeRow::render(qm::WidgetRef& ref)
{
    const qm::AsyncValue<std::optional<QString>> stored = ref.watch(storedSessionTypeProvider(m_room.id()));
    // The pointer is null while the provider has no value. That case and a value holding no stored
    // type both reach ofRoom() as nullopt, so the row has a type to show from the first render.
    const std::optional<QString>* remembered = stored.valueOrNull();
    const TeamSessionType type = TeamSessionTypeX::ofRoom(m_room, remembered ? *remembered : std::nullopt);
    const int cards = SprintRecipes::size(TeamSessionTypeX::recipe(type));
    const QString label = TeamSessionTypeX::label(type);
    const QString duration = TeamSessionTypeX::durationText(type);
    m_type->setText(label + QStringLiteral(" · ") + QString::number(cards) + QStringLiteral(" cards"));
    m_duration->setText(duration);
    // Joins the row into one accessible node, so it is read as a sentence and not as separate
    // labels. It is set on each render to keep the spoken text in step with the visible one.
    Accessibility::makeSingleNode(this, QAccessible::StaticText,
                                  QStringLiteral("Game mode: ") + label + QStringLiteral(". ") +
                                      QString::number(cards) + QStringLiteral(" cards, ") + duration.toLower() +
                                      QStringLiteral("."));
}

} // namespace qm
