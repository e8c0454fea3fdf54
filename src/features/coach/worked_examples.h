#pragma once
// Worked examples: a good answer to a card of the same deck, shown after the
// user sends an answer, with a note on why it is good. They fade out: a
// per-deck streak counts answers sent in a row without an evidence nudge, and
// the screens stop showing the example once the streak passes 2.

#include "domain/models/deck_id.h"
#include "qm/prefs.h"
#include "qm/state.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qm {

struct WorkedExample {
    QString answerTh;
    QString answerEn;
    QString whyTh;
    friend bool operator==(const WorkedExample&, const WorkedExample&) = default;
};

// The deck's example picked by the card id's UTF-16 code units; none for a
// deck without examples.
std::optional<WorkedExample> workedExampleFor(DeckId deck, const QString& cardId);

// The screens show the example while the streak they got is at most this.
inline constexpr int kWorkedExampleMaxStreak = 2;

// The per-deck streak store.
class WorkedExampleFade {
public:
    virtual ~WorkedExampleFade() = default;
    // 0 when nothing is known.
    virtual QCoro::Task<int> streak(DeckId deck) = 0;
    // After one answer: 0 when reset (the answer drew a nudge), else one more.
    virtual QCoro::Task<int> record(DeckId deck, bool reset) = 0;
};

// Keeps each deck's streak in the preferences store under
// "worked_example_streak_<deck>". Preference failures never reach the caller:
// the streak then lives in memory for the rest of the run.
class PrefsWorkedExampleFade final : public WorkedExampleFade {
public:
    // Gives the preferences store, or throws when it cannot be had.
    using PrefsGetter = std::function<std::shared_ptr<qm::Prefs>()>;
    explicit PrefsWorkedExampleFade(PrefsGetter prefs);

    static QString keyFor(DeckId deck);

    QCoro::Task<int> streak(DeckId deck) override;
    QCoro::Task<int> record(DeckId deck, bool reset) override;

private:
    std::shared_ptr<qm::Prefs> prefs() const;
    int currentStreak(DeckId deck) const;

    PrefsGetter m_prefs;
    // The last known streak per deck, for when the store cannot be reached.
    std::map<DeckId, int> m_memory;
};

// One fade store for the whole run.
extern const qm::Provider<std::shared_ptr<WorkedExampleFade>> workedExampleFadeProvider;

} // namespace qm
