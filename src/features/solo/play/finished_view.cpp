/*
 * Lays out the closing view of a session as one centred column: an icon, two title lines, the
 * counts and two buttons. The counts are read from the state once, in the constructor, so a later
 * change needs a new view. The buttons hand the screen and its session id to AppNavigation.
 */
#include "features/solo/play/finished_view.h"
#include "core/theme/app_colors.h"
#include "core/widgets/layouts.h"

#include "core/motion/reveal_in.h"
#include "core/routing/app_navigation.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "features/solo/screens/card_play_screen.h"

#include <QPointer>
#include <QVBoxLayout>

namespace qm {

QString FinishedView::countsLine(const SoloGameState& state)
{
    return QString::number(state.answeredCount()) + QStringLiteral(" of ") + QString::number(state.cardCount()) +
           QStringLiteral(" cards answered · ") + QString::number(state.insightCount()) +
           QStringLiteral(" insights kept");
}

FinishedView::FinishedView(CardPlayScreen& screen, const SoloGameState& state, QWidget* parent) : QWidget(parent)
{
    using namespace std::chrono_literals;
    setObjectName(QStringLiteral("play_finished"));
    auto* outer = columnOf(this);
    // Equal stretches here and after the content keep it centred vertically, while the width cap
    // stops it spreading over a wide window.
    outer->addStretch(1);
    auto* content = new QWidget(this);
    content->setMaximumWidth(480);
    auto* column = columnOf(content, 12);
    column->setContentsMargins(24, 0, 24, 0);

    auto* icon = new KitIcon(KitIcons::checkCircle, 56, ColorRoles::fixed(AppColors::success()));
    // The times rise by 60 ms down the column, 0, 60 and 120, so that icon, title and counts
    // appear in turn.
    column->addWidget(new RevealIn(icon, 0ms), 0, Qt::AlignHCenter);

    auto* title = new QWidget;
    auto* titleLines = columnOf(title);
    for (const QString& line : {QStringLiteral("Thinking is done."), QStringLiteral("Now test it.")}) {
        auto* text = new KitText(line, TextRoles::headlineSmall(), ColorRoles::ink(), title);
        text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        titleLines->addWidget(text);
    }
    column->addWidget(new RevealIn(title, 60ms));

    auto* counts = new KitText(countsLine(state), TextRoles::bodyMedium(), ColorRoles::inkMuted());
    counts->setObjectName(QStringLiteral("finished_counts"));
    counts->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(new RevealIn(counts, 120ms));
    column->addSpacing(12);

    // The id is copied into both handlers, so a click needs only the screen itself. Once the
    // screen is destroyed the guarded pointer is null and the click does nothing.
    const QString id = screen.sessionId();
    QPointer<CardPlayScreen> self(&screen);
    auto* summary = filledButton(QStringLiteral("SEE THE SUMMARY"), [self, id] {
        if (self)
            AppNavigation::goSummary(self, id);
    });
    summary->setObjectName(QStringLiteral("finished_summary"));
    column->addWidget(summary);
    auto* canvas = outlinedButton(QStringLiteral("OPEN THE CANVAS"), [self, id] {
        if (self)
            AppNavigation::goCanvas(self, id);
    });
    canvas->setObjectName(QStringLiteral("finished_canvas"));
    canvas->setFullWidth(true);
    column->addWidget(canvas);

    outer->addWidget(content, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

} // namespace qm
