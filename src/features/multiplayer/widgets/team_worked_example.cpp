/*
 * Loads the worked example of a card's deck through a provider and shows it in a widget that
 * starts hidden. The constructor creates the WidgetRef and renders at once; render watches the
 * provider, so a later value brings it back there.
 */
#include "features/multiplayer/widgets/team_worked_example.h"

#include "features/cards/worked_example_card.h"
#include "features/coach/answer_coach.h"

#include <QVBoxLayout>

namespace qm {

const qm::FutureProviderFamily<std::optional<WorkedExample>, TeamExampleKey> teamWorkedExampleProvider(
    [](qm::Ref& ref, const TeamExampleKey& key) -> QCoro::Task<std::optional<WorkedExample>> {
        // Watched rather than read once, so a change of the fade provider computes the example
        // again.
        const std::shared_ptr<WorkedExampleFade> fade = ref.watch(workedExampleFadeProvider);
        co_return co_await AnswerCoach::workedExample(fade, std::nullopt, key.deck, key.cardId);
    },
    {.name = "teamWorkedExampleProvider", .autoDispose = true});

TeamWorkedExample::TeamWorkedExample(qm::ProviderContainer& container, SessionCard sessionCard, QWidget* parent)
    : QWidget(parent), m_sessionCard(std::move(sessionCard))
{
    setObjectName(QStringLiteral("team_worked_example"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setVisible(false);
    // Comes after the layout is set, because render adds the card through layout().
    m_ref = std::make_unique<qm::WidgetRef>(container, [this](qm::WidgetRef& ref) { render(ref); });
    m_ref->renderNow();
}

TeamWorkedExample::~TeamWorkedExample() = default;

void TeamWorkedExample::render(qm::WidgetRef& ref)
{
    const TeamExampleKey key{m_sessionCard.cardId(), m_sessionCard.deck()};
    const qm::AsyncValue<std::optional<WorkedExample>> value = ref.watch(teamWorkedExampleProvider(key));
    const std::optional<WorkedExample>* known = value.valueOrNull();
    // No value yet and a known value without an example both end up as nullopt here.
    const std::optional<WorkedExample> shown = known ? *known : std::nullopt;
    // An equal example keeps the existing card instead of rebuilding it. The second test keeps
    // m_card and m_shown in step: a card exists exactly when an example is held.
    if (shown == m_shown && (m_card != nullptr) == shown.has_value())
        return;
    m_shown = shown;
    // Deleting the holder also takes it out of the layout, and its bottom margin goes with it.
    delete m_card;
    m_card = nullptr;
    if (shown) {
        auto* holder = new QWidget(this);
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 16);
        column->setSpacing(0);
        column->addWidget(new WorkedExampleCard(*shown, holder));
        m_card = holder;
        layout()->addWidget(holder);
    }
    setVisible(shown.has_value());
}

} // namespace qm
