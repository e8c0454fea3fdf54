/*
 * Builds the hub as one swappable body: refreshBody() puts in either the list of tiles or an error
 * view, depending on m_error, and is the one place that replaces it. refreshDealing() then applies
 * m_dealing to the tiles and the spinner row without a rebuild. A tap runs pick(), which either
 * navigates away or starts a session; a failure there stores the error text and rebuilds. The
 * section with the session to continue watches its provider by itself, so its changes leave the
 * tiles alone.
 */
#include "features/solo/screens/mode_select_screen.h"

#include "core/layout/window_size.h"
#include "core/motion/reduced_motion_listener.h"
#include "core/motion/reveal_in.h"
#include "core/routing/app_navigation.h"
#include "core/routing/app_shell.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_page.h"
#include "core/theme/deck_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/app_card.h"
#include "core/widgets/chips.h"
#include "core/widgets/deck_cover_stack.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/press_scale.h"
#include "core/widgets/progress.h"
#include "core/widgets/section_views.h"
#include "core/widgets/state_views.h"
#include "data/providers/local_data_providers.h"
#include "features/home/data/home_providers.h"
#include "features/home/widgets/home_card.h"
#include "features/solo/screens/session_entry.h"
#include "features/solo/screens/solo_mode_info.h"
#include "qm/date_utils.h"

#include "qm/errors.h"
#include "qm/router.h"

#include <QDebug>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace qm {

using namespace std::chrono_literals;

namespace {

constexpr AppIcon kPlayArrow{0xe037};

// The session to continue, shown only while there is one; rebuilt whenever
// the session to continue changes.
class ContinueSection : public QWidget {
public:
    explicit ContinueSection(ProviderContainer& container)
        : m_ref(container, [this](WidgetRef& ref) { render(ref); })
    {
        setObjectName(QStringLiteral("mode_continue_section"));
        columnOf(this);
        // Hidden until render() finds a session to show.
        setVisible(false);
    }

private:
    void render(WidgetRef& ref)
    {
        if (m_content) {
            // deleteLater() takes effect only back in the event loop, so the old card is hidden
            // first; otherwise both cards could be seen for a moment.
            m_content->hide();
            m_content->deleteLater();
            m_content = nullptr;
        }
        const auto value = ref.watch(continueSessionProvider);
        const std::optional<SoloSession>* found = value.valueOrNull();
        // Two kinds of absence: a null pointer means the provider holds no value, an empty
        // optional means it holds the answer "no session". Both leave m_content null and hide the
        // section.
        if (found && found->has_value())
            m_content = build(**found, *ref.read(clockProvider));
        if (m_content)
            layout()->addWidget(m_content);
        setVisible(m_content != nullptr);
    }

    QWidget* build(const SoloSession& session, const Clock& clock)
    {
        const QString label = SoloModeInfo::of(session.mode()).label;
        // A problem made of blanks counts as none, and the mode's label stands in as the title.
        // Any other problem is shown as stored, not trimmed.
        const QString title = session.problem().trimmed().isEmpty() ? label : session.problem();
        // The index counts from zero: index 2 in a session of 10 cards reads "card 3 of 10".
        const QString subtitle = label + QStringLiteral(" · card ") + QString::number(session.currentIndex() + 1) +
                                 QStringLiteral(" of ") + QString::number(session.cardIds().size()) +
                                 QStringLiteral(" · ") + relativeDate(session.startedAt(), clock);
        auto* box = new QWidget;
        auto* column = columnOf(box);
        column->addSpacing(24);
        column->addWidget(new SectionHeader(QStringLiteral("Continue session")));
        // Copied, because the tap comes long after this call, when the session reference may no
        // longer be valid.
        const QString id = session.id();
        QPointer<QWidget> guard(this);
        auto* card = new HomeCard(kPlayArrow, title, subtitle, [guard, id] {
            if (guard)
                AppNavigation::goPlay(guard, id);
        });
        card->setObjectName(QStringLiteral("continue_session"));
        column->addWidget(card);
        return box;
    }

    QWidget* m_content = nullptr;
    WidgetRef m_ref; // last: its subscriptions end first
};

} // namespace

ModeSelectScreen::ModeSelectScreen(qm::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(&container)
{
    setObjectName(QStringLiteral("mode_select_screen"));
    markAppPage(this);
    m_scaffold = new PageScaffold(QStringLiteral("Play"), PageScaffold::Leading::back);
    // Shown only where the page stands alone ("/modes"); as the Play tab
    // it is a root without one. Opened by a replacing move, it has nothing
    // to go back to and goes home instead.
    m_scaffold->setLeadingVisible(false);
    QPointer<ModeSelectScreen> self(this);
    m_scaffold->setOnLeading([self] {
        if (!self)
            return;
        qm::Router* router = AppNavigation::routerFor(self);
        if (router && router->canPop()) {
            // The page comes in as a parameter, not as a capture: parameters are copied into the
            // coroutine's frame, while captures live in the lambda object, which is gone after
            // this statement although goBack() may still be pending.
            [](QPointer<ModeSelectScreen> page) -> QCoro::Task<> {
                // The task is not awaited, so a failure is logged here instead of being lost.
                try {
                    if (page)
                        co_await page->m_scaffold->goBack();
                } catch (...) {
                    qDebug().noquote() << "back from the modes failed:" << qm::errorText(std::current_exception());
                }
            }(self);
            return;
        }
        AppNavigation::goHome(self);
    });
    auto* listener = new ReducedMotionListener(container, m_scaffold, this);
    columnOf(this)->addWidget(listener);
    // Set before refreshBody(), which takes the column count and the list's width from it.
    m_expanded = WindowSizeX::of(this) == WindowSize::expanded;
    refreshBody();
}

ModeSelectScreen::~ModeSelectScreen() = default;

int ModeSelectScreen::gridColumns() const
{
    return m_expanded ? 4 : 2;
}

// Whether an AppShell is among the ancestors is looked up at each show, because the page can be
// given another parent after construction.
void ModeSelectScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    bool inShell = false;
    for (const QWidget* w = parentWidget(); w && !inShell; w = w->parentWidget())
        inShell = qobject_cast<const AppShell*>(w) != nullptr;
    m_scaffold->setLeadingVisible(!inShell);
}

void ModeSelectScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool expanded = WindowSizeX::of(this) == WindowSize::expanded;
    // Rebuilds only when the window crosses into or out of the expanded class, not on every pixel
    // of a drag.
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    // With an error on screen there is no grid to lay out again; the flag is kept, and retry()
    // builds the list with the right columns.
    if (!m_error)
        refreshBody();
}

void ModeSelectScreen::refreshBody()
{
    if (QWidget* old = m_scaffold->body())
        old->hide();
    // These point into the body being replaced. They are cleared before either branch, so that
    // refreshDealing() can't reach tiles of an old body while the error view is up.
    m_tiles.clear();
    m_grid = nullptr;
    m_dealingRow = nullptr;
    if (m_error) {
        auto* view = new ErrorStateView(QStringLiteral("Could not deal the cards"), *m_error, [this] { retry(); },
                                        QStringLiteral("TRY AGAIN"));
        view->setObjectName(QStringLiteral("mode_error"));
        m_scaffold->setBody(view);
        return;
    }
    m_scaffold->setBody(buildList());
    // A resize can rebuild the list in the middle of a deal. The new tiles and spinner row know
    // nothing of it until m_dealing is applied again.
    refreshDealing();
}

QWidget* ModeSelectScreen::buildList()
{
    auto* list = new StepColumn(m_expanded ? 1200 : 720, QMarginsF(16, 8, 16, 48), 0);
    list->setObjectName(QStringLiteral("mode_list"));
    list->addWidget(
        new KitText(QStringLiteral("How much time do you have?"), TextRoles::headlineMedium(), ColorRoles::ink()));
    list->addSpacing(4);
    list->addWidget(new KitText(QStringLiteral("Every mode ends with something you can act on."),
                                TextRoles::bodyMedium(), ColorRoles::inkMuted()));
    list->addSpacing(16);

    m_grid = new QWidget;
    m_grid->setObjectName(QStringLiteral("mode_grid"));
    auto* grid = new QGridLayout(m_grid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    const int columns = gridColumns();
    int index = 0;
    for (SoloMode mode : kSoloModes) {
        QPointer<ModeSelectScreen> self(this);
        auto* tile = new ModeTile(mode, [self, mode] {
            if (self)
                self->pick(mode);
        });
        m_tiles.push_back(tile);
        // The delay grows with the index, starting at zero, so the tiles come in one after
        // another.
        auto* entrance = new RevealIn(tile, RevealIn::kStagger * index, RevealIn::kDuration, RevealIn::kOffset);
        entrance->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Fills row by row: index 3 lands in row 1, column 1 with two columns, and in row 0,
        // column 3 with four.
        grid->addWidget(entrance, index / columns, index % columns);
        ++index;
    }
    // Equal stretch shares the width evenly, though the tiles' texts differ in length.
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
    list->addWidget(m_grid);

    m_dealingRow = new QWidget;
    m_dealingRow->setObjectName(QStringLiteral("mode_dealing"));
    auto* dealing = columnOf(m_dealingRow, 8);
    dealing->setContentsMargins(0, 24, 0, 0);
    dealing->addWidget(new Spinner(24, m_dealingRow), 0, Qt::AlignHCenter);
    auto* dealingText = new KitText(QStringLiteral("Dealing your cards…"), TextRoles::bodySmall(),
                                    ColorRoles::inkMuted(), m_dealingRow);
    dealingText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    dealing->addWidget(dealingText);
    list->addWidget(m_dealingRow);

    list->addWidget(continueSection());
    // Takes up the spare height, so the content stays at the top.
    list->addStretch(1);
    return list;
}

QWidget* ModeSelectScreen::continueSection()
{
    return new ContinueSection(*m_container);
}

// Changes the widgets in place, so the tiles don't play their entrance again when a deal begins.
void ModeSelectScreen::refreshDealing()
{
    for (ModeTile* tile : m_tiles)
        tile->setEnabled(!m_dealing);
    if (m_dealingRow)
        m_dealingRow->setVisible(m_dealing);
}

void ModeSelectScreen::retry()
{
    // Cleared first, since refreshBody() picks the view by it. m_dealing is already false: pick()
    // resets it before it stores an error.
    m_error.reset();
    refreshBody();
}

QCoro::Task<> ModeSelectScreen::pick(SoloMode mode)
{
    if (m_dealing)
        co_return;
    // Only quickFlip leaves the switch. The other modes just navigate and return before m_dealing
    // is touched.
    switch (mode) {
    case SoloMode::dailyThinking: AppNavigation::goDaily(this); co_return;
    case SoloMode::guidedSprint:
    case SoloMode::deepSession: AppNavigation::goProblemSetup(this, mode); co_return;
    case SoloMode::quickFlip: break;
    }
    m_dealing = true;
    // Read before the reset: an error view has no tiles to switch off, so the list must be built
    // again, while a list already in place only needs its state changed.
    const bool hadError = m_error.has_value();
    m_error.reset();
    if (hadError)
        refreshBody();
    else
        refreshDealing();

    // The page can be deleted during the wait, so no member may be used afterwards until this
    // pointer is checked.
    QPointer<ModeSelectScreen> self(this);
    std::exception_ptr failure;
    try {
        co_await startSession(this, *m_container, SoloMode::quickFlip);
    } catch (...) {
        failure = std::current_exception();
    }
    // Only a failure on a living page goes on from here; after a success m_dealing stays set.
    if (!failure || !self)
        co_return;
    qDebug().noquote() << QStringLiteral("Dealing a quick flip failed:") << qm::errorText(failure);
    m_dealing = false;
    m_error = qm::errorText(failure);
    refreshBody();
}

} // namespace qm
