#pragma once
// The words and pictures of the first-run pages.

#include "core/theme/app_icons.h"
#include "domain/models/deck_id.h"

#include <QString>

#include <array>

namespace qm {

// The card drawn on a statement page.
struct HeroCardCopy {
    DeckId deck;
    QString number;
    QString kicker;
    QString question;
};

struct FrictionOption {
    QString label;
    AppIcon icon;
};

// The three statement pages (indexes 0, 2 and 3) and the four frictions of
// the question page, in order.
struct OnboardingCopy {
    struct Statement {
        QString title;
        QString highlight;
        QString body;
        HeroCardCopy card;
    };
    static const std::array<Statement, 3>& statements();
    static const std::array<FrictionOption, 4>& frictions();

    static inline const QString questionTitle = QStringLiteral("What eats your week?");
    static inline const QString questionBody =
        QStringLiteral("Pick the friction you meet most. You can change your mind any time.");
    static inline const QString seeFeedback = QStringLiteral("That's exactly the friction the SEE deck digs into.");
    static QString firstRule();
    static QString secondRule();
    static QString principle();
    static QString closingLine();
};

} // namespace qm
