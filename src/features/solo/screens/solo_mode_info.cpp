/*
 * Holds the fixed texts and cover decks of the modes and hands out references to them. Each entry
 * is a function-local static, built on the first call and kept until exit, so callers may keep the
 * reference.
 */
#include "features/solo/screens/solo_mode_info.h"

namespace qm {

const SoloModeInfo& SoloModeInfo::of(SoloMode mode)
{
    static const SoloModeInfo quickFlip{QStringLiteral("Quick Flip"), QStringLiteral("3–5 min"),
                                        QStringLiteral("Draw a few random cards and think out loud."),
                                        {DeckId::see}, false};
    // The order of the decks matters: tintDeck() takes the last, so this cover is tinted by think.
    // The list must not be empty, since back() on an empty vector is undefined.
    static const SoloModeInfo guidedSprint{
        QStringLiteral("Guided Sprint"), QStringLiteral("15–30 min"),
        QStringLiteral("The full recipe: 2 SEE, 2 THINK, 1 IMAGINE, 3 BUILD, 2 PROVE."),
        {DeckId::see, DeckId::build, DeckId::think}, true};
    static const SoloModeInfo deepSession{QStringLiteral("Deep Session"), QStringLiteral("45–60 min"),
                                          QStringLiteral("Pick one real problem and walk the whole journey end to end."),
                                          {DeckId::prove, DeckId::imagine}, false};
    static const SoloModeInfo dailyThinking{QStringLiteral("Daily Thinking"), QStringLiteral("2 min"),
                                            QStringLiteral("One question a day. One insight. That is it."),
                                            {DeckId::build}, false};
    switch (mode) {
    case SoloMode::quickFlip: return quickFlip;
    case SoloMode::guidedSprint: return guidedSprint;
    case SoloMode::deepSession: return deepSession;
    case SoloMode::dailyThinking: return dailyThinking;
    }
    // Reached just for a value outside the enumerators, such as a bad cast.
    return quickFlip;
}

} // namespace qm
