#include "features/home/screens/home_screen.h"

#include "core/layout/window_size.h"
#include "core/motion/reduced_motion_listener.h"
#include "core/motion/reveal_in.h"
#include "core/routing/app_navigation.h"
#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/section_views.h"
#include "core/widgets/state_views.h"
#include "data/providers/local_data_providers.h"
#include "features/home/data/home_providers.h"
#include "features/home/screens/home_labels.h"
#include "features/home/screens/home_sections.h"
#include "features/home/widgets/daily_hero_card.h"
#include "features/home/widgets/home_card.h"
#include "features/home/widgets/stat_tile.h"
#include "features/retrieval/daily_decision.h"
#include "features/summary/summary_providers.h"
#include "qm/date_utils.h"

#include <QAction>
#include <QCoreApplication>
#include <QLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace qm {

using namespace std::chrono_literals;

namespace {

// A blank card of the given height standing for content still loading.
QWidget* blankCard(int height)
{
    auto* card = new AppCard(new QWidget, AppCard::insetsAll(0));
    card->setFixedHeight(height);
    return card;
}

QString titleOf(const SoloSession& session)
{
    return session.problem().trimmed().isEmpty() ? homeModeLabel(session.mode()) : session.problem();
}

const qm::Clock& clockOf(qm::WidgetRef& ref)
{
    return *ref.read(clockProvider);
}

// A box of the page that paints nothing of its own: grown or shrunk, only
// what it newly covers is painted, not all it holds.
QWidget* staticContents(QWidget* box)
{
    box->setAttribute(Qt::WA_StaticContents);
    return box;
}

template <typename P>
HomeScreen::FigureRead figureRead(const P& provider)
{
    return [&provider](const qm::ProviderAccess& ref) { ref.read(provider); };
}

} // namespace

const std::vector<HomeScreen::FigureRead>& HomeScreen::figureReads()
{
    // In the order the one-column page shows them.
    static const std::vector<FigureRead> reads{
        figureRead(pendingDailyProvider),       figureRead(pendingSprintsProvider),
        figureRead(dailyCardProvider),          figureRead(dueCheckInsProvider),
        figureRead(dueDailyReopensProvider),    figureRead(thinkingStatsProvider),
        figureRead(continueSessionProvider),    figureRead(visibleOpportunitiesProvider),
        figureRead(recentSessionsProvider),
    };
    return reads;
}

HomeScreen::HomeScreen(qm::ProviderContainer& container, SectionFactory teamCheckIn, QWidget* parent)
    : QWidget(parent), m_container(&container), m_teamCheckIn(std::move(teamCheckIn))
{
    setObjectName(QStringLiteral("home_screen"));
    setProperty("appPage", true);
    setAttribute(Qt::WA_StyledBackground);

    m_host = new QWidget;
    columnOf(m_host);
    auto* listener = new ReducedMotionListener(container, m_host, this);
    columnOf(this)->addWidget(listener);

    auto* refreshAction = new QAction(QStringLiteral("Refresh"), this);
    refreshAction->setObjectName(QStringLiteral("home_refresh_action"));
    refreshAction->setShortcut(Qt::Key_F5);
    // Anywhere in the window while the dashboard is the page shown.
    refreshAction->setShortcutContext(Qt::WindowShortcut);
    connect(refreshAction, &QAction::triggered, this, &HomeScreen::refresh);
    addAction(refreshAction);

    layOut(WindowSizeX::of(this) == WindowSize::expanded);
}

void HomeScreen::refresh()
{
    invalidateSessionData(*m_container);
}

void HomeScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool two = WindowSizeX::of(this) == WindowSize::expanded;
    if (two != m_twoColumns)
        layOut(two);
}

bool HomeScreen::eventFilter(QObject* watched, QEvent* event)
{
    // The page's first frame (the column's body, which fills the scrolling
    // area and paints under every part): queued from its paint, the rest is
    // built once that frame is on screen.
    if (m_list && watched == m_list->body() && event->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        QMetaObject::invokeMethod(this, &HomeScreen::buildLater, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* HomeScreen::later(std::function<void(QVBoxLayout* column)> fill)
{
    m_later = staticContents(new QWidget);
    columnOf(m_later);
    m_fillLater = std::move(fill);
    return m_later;
}

void HomeScreen::buildLater()
{
    if (!m_later || !m_fillLater)
        return;
    auto* box = new QWidget;
    std::exchange(m_fillLater, {})(columnOf(box));
    // Sized off the page at the width of its place, and that place made as
    // tall first, from the page's body down. Shown in a place too small, the
    // parts would be laid out again from the box up, each in the room it
    // had: every part of the column squeezed, then moved back, and so
    // painted again. Tab still reaches the box's parts where they stand.
    box->ensurePolished();
    const int width = m_later->width();
    const int height = box->hasHeightForWidth() ? box->heightForWidth(width) : box->sizeHint().height();
    box->resize(width, height);
    m_later->setFixedHeight(height);
    growDownFromBody(m_later);
    replaceChild(m_later, box);
    m_later->setMinimumHeight(0);
    m_later->setMaximumHeight(QWIDGETSIZE_MAX);
}

void HomeScreen::growDownFromBody(QWidget* changed)
{
    // The widgets from the one whose size changed up to the body, each with
    // a layout of its own (their cached sizes are dropped, then they are
    // laid out from the top).
    std::vector<QWidget*> chain;
    for (QWidget* widget = changed; widget; widget = widget->parentWidget()) {
        chain.push_back(widget);
        if (widget->layout())
            widget->layout()->invalidate();
        widget->updateGeometry();
        if (widget == m_list->body())
            break;
    }
    // The scrolling area sizes the body for what it now holds.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_list, &request);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if ((*it)->layout())
            (*it)->layout()->activate();
    }
}

void HomeScreen::layOut(bool twoColumns)
{
    m_twoColumns = twoColumns;
    if (m_list) {
        m_list->hide();
        m_list->deleteLater();
    }
    if (!twoColumns) {
        m_list = new StepColumn(720, QMarginsF(16, 16, 16, 48), 0);
        m_list->setObjectName(QStringLiteral("home_list"));
        m_list->addWidget(header());
        m_list->addWidget(HomeSections::pendingDaily(*m_container));
        m_list->addWidget(HomeSections::pendingSprint(*m_container));
        m_list->addWidget(dailyHero());
        m_list->addWidget(HomeSections::checkIn(*m_container));
        if (m_teamCheckIn)
            m_list->addWidget(m_teamCheckIn(*m_container));
        m_list->addWidget(HomeSections::reopen(*m_container));
        m_list->addSpacing(24);
        // Below the fold of a window of any height the page may have.
        m_list->addWidget(later([this](QVBoxLayout* column) {
            column->addWidget(statsRow());
            column->addWidget(continueSection());
            column->addWidget(ideasSection());
            column->addWidget(recentSection());
        }));
    } else {
        m_list = new StepColumn(1200, QMarginsF(32, 32, 32, 48), 0);
        m_list->setObjectName(QStringLiteral("home_two_column"));
        auto* row = staticContents(new QWidget);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(32);
        auto* left = staticContents(new QWidget);
        auto* leftColumn = columnOf(left);
        leftColumn->addWidget(header());
        leftColumn->addWidget(dailyHero());
        leftColumn->addSpacing(24);
        leftColumn->addWidget(continueSection());
        leftColumn->addStretch(1);
        auto* right = staticContents(new QWidget);
        auto* rightColumn = columnOf(right);
        rightColumn->addWidget(HomeSections::checkIn(*m_container));
        if (m_teamCheckIn)
            rightColumn->addWidget(m_teamCheckIn(*m_container));
        rightColumn->addWidget(HomeSections::pendingDaily(*m_container));
        rightColumn->addWidget(HomeSections::pendingSprint(*m_container));
        rightColumn->addWidget(HomeSections::reopen(*m_container));
        rightColumn->addWidget(ideasSection());
        rightColumn->addWidget(later([this](QVBoxLayout* column) {
            column->addWidget(recentSection());
            column->addSpacing(24);
            column->addWidget(statsRow());
        }));
        rightColumn->addStretch(1);
        rowLayout->addWidget(left, 5, Qt::AlignTop);
        rowLayout->addWidget(right, 6, Qt::AlignTop);
        m_list->addWidget(row);
    }
    m_list->addStretch(1);
    staticContents(m_list->body());
    m_list->body()->installEventFilter(this);
    m_host->layout()->addWidget(m_list);
}

QWidget* HomeScreen::header()
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("home_header"));
    auto* column = columnOf(header, 8);

    auto* brandRow = new QWidget;
    auto* brandLayout = new QHBoxLayout(brandRow);
    brandLayout->setContentsMargins(0, 0, 0, 0);
    brandLayout->addWidget(new KitText(QStringLiteral("QUILLMERE"), TextRoles::sectionLabel()), 1, Qt::AlignVCenter);
    auto* refresh = new IconButton(HomeIcons::refresh, QStringLiteral("Refresh"), [this] { this->refresh(); }, 20, 40);
    refresh->setObjectName(QStringLiteral("home_refresh"));
    brandLayout->addWidget(refresh, 0, Qt::AlignVCenter);

    auto* title = new KitText(QStringLiteral("Think about something real."), TextRoles::displaySmall());
    auto* solo = filledButton(QStringLiteral("FLIP SOLO"), AppNavigation::goModesAction(this));
    solo->setObjectName(QStringLiteral("home_solo_cta"));
    solo->setGlyph(AppIcons::cardStack);
    auto* team = textButton(QStringLiteral("PLAY WITH TEAM"), AppNavigation::pushTeamAction(this));
    team->setObjectName(QStringLiteral("home_team_cta"));
    team->setGlyph(KitIcons::group);

    column->addWidget(new RevealIn(brandRow, 0ms));
    column->addWidget(new RevealIn(title, 40ms));
    column->addWidget(new RevealIn(solo, 80ms));
    auto* teamRow = new QWidget;
    auto* teamLayout = new QHBoxLayout(teamRow);
    teamLayout->setContentsMargins(0, 0, 0, 0);
    teamLayout->addStretch(1);
    teamLayout->addWidget(team);
    column->addWidget(new RevealIn(teamRow, 120ms));
    column->addSpacing(16);
    return header;
}

HomeSection* HomeScreen::dailyHero()
{
    return new HomeSection(*m_container, QStringLiteral("home_daily_section"),
                           [](qm::WidgetRef& ref, QWidget* context) -> QWidget* {
                               const auto card = ref.watch(dailyCardProvider);
                               std::optional<DeckId> deck;
                               if (const ThinkingCard* value = card.valueOrNull())
                                   deck = value->deck();
                               auto* hero = new DailyHeroCard(deck, weekdayLabel(clockOf(ref).now().toLocal()),
                                                              AppNavigation::goDailyAction(context));
                               hero->setObjectName(QStringLiteral("home_daily_hero"));
                               auto* box = new QWidget;
                               auto* column = columnOf(box);
                               column->addWidget(new RevealIn(hero, 160ms, RevealIn::kDuration, 16));
                               column->addSpacing(24);
                               return box;
                           });
}

HomeSection* HomeScreen::continueSection()
{
    return new HomeSection(
        *m_container, QStringLiteral("home_continue_section"), [](qm::WidgetRef& ref, QWidget* context) -> QWidget* {
            const auto value = ref.watch(continueSessionProvider);
            const std::optional<SoloSession>* found = value.valueOrNull();
            if (!found || !found->has_value())
                return nullptr;
            const SoloSession& session = **found;
            const QString subtitle = homeModeLabel(session.mode()) + QStringLiteral(" · card ") +
                                     QString::number(session.currentIndex() + 1) + QStringLiteral(" of ") +
                                     QString::number(session.cardCount()) + QStringLiteral(" · ") +
                                     relativeDate(session.startedAt(), clockOf(ref));
            auto* box = new QWidget;
            auto* column = columnOf(box);
            column->addWidget(new SectionHeader(QStringLiteral("Continue session")));
            const QString id = session.id();
            QPointer<QWidget> guard(context);
            auto* card = new HomeCard(HomeIcons::playArrow, titleOf(session), subtitle, [guard, id] {
                if (guard)
                    AppNavigation::goPlay(guard, id);
            });
            card->setObjectName(QStringLiteral("home_continue"));
            column->addWidget(card);
            column->addSpacing(24);
            return box;
        });
}

HomeSection* HomeScreen::ideasSection()
{
    return new HomeSection(
        *m_container, QStringLiteral("home_ideas_section"), [](qm::WidgetRef& ref, QWidget* context) -> QWidget* {
            const auto value = ref.watch(visibleOpportunitiesProvider);
            const int count = value.valueOrNull() ? int(value.valueOrNull()->size()) : 0;
            QString title;
            QString subtitle = QStringLiteral("Review, decide and export");
            if (count == 0) {
                title = QStringLiteral("No opportunities yet");
                subtitle = QStringLiteral("Finish a session to capture your first one");
            } else {
                title = QString::number(count) +
                        (count == 1 ? QStringLiteral(" opportunity") : QStringLiteral(" opportunities"));
            }
            auto* box = new QWidget;
            auto* column = columnOf(box);
            column->addWidget(
                new SectionHeader(QStringLiteral("My ideas"), QStringLiteral("See all"), AppNavigation::goIdeasAction(context)));
            auto* card = new HomeCard(AppIcons::lightbulbOutlined, title, subtitle, AppNavigation::goIdeasAction(context));
            card->setObjectName(QStringLiteral("home_ideas"));
            column->addWidget(card);
            column->addSpacing(24);
            return box;
        });
}

HomeSection* HomeScreen::recentSection()
{
    return new HomeSection(
        *m_container, QStringLiteral("home_recent_section"), [this](qm::WidgetRef& ref, QWidget* context) -> QWidget* {
            const auto value = ref.watch(recentSessionsProvider);
            auto* box = new QWidget;
            auto* column = columnOf(box);
            column->addWidget(new SectionHeader(QStringLiteral("Recent sessions")));
            if (value.hasError()) {
                auto* error = new ErrorStateView(QStringLiteral("Could not load your sessions"), value.error(),
                                                 [this] { refresh(); });
                error->setObjectName(QStringLiteral("home_recent_error"));
                column->addWidget(error);
            } else if (!value.hasData()) {
                auto* skeleton = new QWidget;
                skeleton->setObjectName(QStringLiteral("home_recent_skeleton"));
                auto* rows = columnOf(skeleton, 12);
                rows->addWidget(blankCard(40));
                rows->addWidget(blankCard(40));
                column->addWidget(skeleton);
            } else if (value.value().isEmpty()) {
                auto* empty = new EmptyStateView(HomeIcons::history, nullptr, QStringLiteral("No sessions yet"),
                                                 QStringLiteral("Flip your first card and it will show up here."));
                empty->setObjectName(QStringLiteral("home_recent_empty"));
                column->addWidget(empty);
            } else {
                auto* list = new QWidget;
                auto* rows = columnOf(list, 12);
                QPointer<QWidget> guard(context);
                for (const SoloSession& session : value.value()) {
                    const bool completed = session.status() == SessionStatus::completed;
                    const QString subtitle = homeModeLabel(session.mode()) + QStringLiteral(" · ") +
                                             QString::number(session.cardCount()) + QStringLiteral(" cards · ") +
                                             relativeDate(session.startedAt(), clockOf(ref));
                    const QString id = session.id();
                    auto* card = new HomeCard(completed ? HomeIcons::checkCircle : HomeIcons::moreHoriz, titleOf(session),
                                              subtitle, [guard, id, completed] {
                                                  if (!guard)
                                                      return;
                                                  if (completed)
                                                      AppNavigation::goSummary(guard, id);
                                                  else
                                                      AppNavigation::goPlay(guard, id);
                                              });
                    card->setObjectName(QStringLiteral("home_recent_") + id);
                    rows->addWidget(card);
                }
                column->addWidget(list);
            }
            return box;
        });
}

HomeSection* HomeScreen::statsRow()
{
    return new HomeSection(
        *m_container, QStringLiteral("home_stats_section"), [](qm::WidgetRef& ref, QWidget*) -> QWidget* {
            const auto value = ref.watch(thinkingStatsProvider);
            auto* row = new QWidget;
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 24);
            layout->setSpacing(12);
            if (value.hasError())
                return delete row, nullptr;
            if (!value.hasData()) {
                row->setObjectName(QStringLiteral("home_stats_skeleton"));
                for (int i = 0; i < 3; ++i)
                    layout->addWidget(blankCard(44), 1);
                return row;
            }
            const ThinkingStats& stats = value.value();
            if (stats.completedSessions == 0)
                return delete row, nullptr;
            row->setObjectName(QStringLiteral("home_stats"));
            const auto tile = [layout](const char* key, const QString& text, const QString& label, AppIcon icon) {
                auto* t = new StatTile(text, label, icon);
                t->setObjectName(QString::fromLatin1(key));
                layout->addWidget(t, 1);
            };
            tile("stat_see_concrete", ThinkingStats::percent(stats.seeConcrete, stats.seeAnswers),
                 QStringLiteral("SEE มีตัวเลข"), HomeIcons::place);
            tile("stat_calibration", ThinkingStats::percent(stats.calibrationHits, stats.calibrationCounted),
                 QStringLiteral("มั่นใจตรงผล"), HomeIcons::trackChanges);
            tile("stat_retests", ThinkingStats::percent(stats.recallHeld, stats.recallNotSkipped),
                 QStringLiteral("จำได้ยืน/คมขึ้น"), HomeIcons::replay);
            return row;
        });
}

} // namespace qm
