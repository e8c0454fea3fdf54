/*
 * Lays out the home dashboard in one column or two, by the window's width class, from sections
 * that build themselves out of provider values. layOut makes the upper parts at once and leaves a
 * placeholder for the lower ones, as tall as LaterHeights reckons from the same providers. After
 * the first paint buildLater fills the placeholder, and growDownFromBody settles the sizes from
 * the top. Crossing the width class builds a new page, while refresh only invalidates session
 * data. LaterHeights mirrors the section builders, so a change to their texts, gaps or states has
 * to be made in both.
 */
#include "features/home/screens/home_screen.h"

#include "core/layout/window_size.h"
#include "core/motion/reduced_motion_listener.h"
#include "core/motion/reveal_in.h"
#include "core/routing/app_navigation.h"
#include "core/theme/app_page.h"
#include "core/theme/palette_context.h"
#include "core/widgets/after_first_paint.h"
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
#include "qm/router.h"

#include <QAction>
#include <QCoreApplication>
#include <QLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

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

// A problem made up only of whitespace counts as missing and gives the mode's name; any other text
// is returned untrimmed.
QString titleOf(const SoloSession& session)
{
    return session.problem().trimmed().isEmpty() ? homeModeLabel(session.mode()) : session.problem();
}

// Hands out a reference to the provider's clock, not a copy; the callers here use it within the
// same call and do not keep it.
const qm::Clock& clockOf(const qm::ProviderAccess& ref)
{
    return *ref.read(clockProvider);
}

QString continueSubtitle(const SoloSession& session, const qm::Clock& clock)
{
    // The index counts from 0 and is shown from 1: index 2 in a session of 12 cards reads "card 3
    // of 12".
    return homeModeLabel(session.mode()) + QStringLiteral(" · card ") + QString::number(session.currentIndex() + 1) +
           QStringLiteral(" of ") + QString::number(session.cardCount()) + QStringLiteral(" · ") +
           relativeDate(session.startedAt(), clock);
}

QString recentSubtitle(const SoloSession& session, const qm::Clock& clock)
{
    return homeModeLabel(session.mode()) + QStringLiteral(" · ") + QString::number(session.cardCount()) +
           QStringLiteral(" cards · ") + relativeDate(session.startedAt(), clock);
}

struct CardText {
    QString title;
    QString subtitle;
};

// A count of 0 also stands for a list that is not there yet, since both callers pass 0 when the
// provider has no value. Sharing the text keeps the measured card and the built card the same.
CardText ideasText(qsizetype count)
{
    if (count == 0)
        return {QStringLiteral("No opportunities yet"), QStringLiteral("Finish a session to capture your first one")};
    return {QString::number(count) + (count == 1 ? QStringLiteral(" opportunity") : QStringLiteral(" opportunities")),
            QStringLiteral("Review, decide and export")};
}

struct StatTileText {
    const char* key;
    QString label;
    AppIcon icon;
};

// The order matters: statsRow pairs these entries by index with its own array of three values. A
// tile moved here would show another tile's figure, and a fourth one without a fourth value would
// read past the end of that array.
const std::vector<StatTileText>& statTileTexts()
{
    static const std::vector<StatTileText> texts{
        {"stat_see_concrete", QStringLiteral("SEE มีตัวเลข"), HomeIcons::place},
        {"stat_calibration", QStringLiteral("มั่นใจตรงผล"), HomeIcons::trackChanges},
        {"stat_retests", QStringLiteral("จำได้ยืน/คมขึ้น"), HomeIcons::replay},
    };
    return texts;
}

// How tall the parts built later will be at least, from what their
// providers hold now, every text on one line and each part as its builder
// below lays it out. The first frame keeps that much room for them, so that
// a page they make scroll scrolls from its first frame: a scroll bar that
// appears later narrows the page and paints all of it again. Never more than
// the parts will take (a page that shrank back would move what was shown).
class LaterHeights {
public:
    LaterHeights(const qm::ProviderAccess& figures, const QWidget* context) : m_figures(figures), m_context(context)
    {
    }

    // Follows the states of statsRow: 0 where it shows nothing, the blank cards' height while
    // loading, else the height of the tallest tile, each with the space below it.
    int stats() const
    {
        const auto value = m_figures.read(thinkingStatsProvider);
        if (value.hasError() || (value.hasData() && value.value().completedSessions == 0))
            return 0;
        if (!value.hasData())
            return kStatSkeleton + kStatsBelow;
        // The tiles stand side by side, so the tallest label decides. With a label line of 16 and
        // a value line of 30 the row takes 16 + 16 + 8 + 30 + 2 + 16 + 16 = 104, and 128 with the
        // space below.
        int label = 0;
        for (const StatTileText& tile : statTileTexts())
            label = std::max(label, line(TextRoles::bodySmall(), tile.label));
        // The tile's inset, its icon, the gaps under it and under the value,
        // the inset below.
        return 16 + 16 + 8 + line(TextRoles::stat(), QStringLiteral("0%")) + 2 + label + 16 + kStatsBelow;
    }

    int continued() const
    {
        const auto value = m_figures.read(continueSessionProvider);
        const std::optional<SoloSession>* found = value.valueOrNull();
        // Two layers can be empty: the pointer when the provider has no value, the optional when
        // there is no session to continue. continueSection builds nothing in either case, so no
        // room is kept.
        if (!found || !found->has_value())
            return 0;
        // This refers into value, which therefore has to stay in scope until the sum is made.
        const SoloSession& session = **found;
        return header(QStringLiteral("Continue session")) +
               card(titleOf(session), continueSubtitle(session, clockOf(m_figures))) + kSectionBelow;
    }

    // Has no case that gives 0, because ideasSection shows its header and card in every state of
    // the provider.
    int ideas() const
    {
        // The header's button is not counted: at least its label's line.
        const auto value = m_figures.read(visibleOpportunitiesProvider);
        const CardText text = ideasText(value.valueOrNull() ? value.valueOrNull()->size() : 0);
        return header(QStringLiteral("My ideas")) + card(text.title, text.subtitle) + kSectionBelow;
    }

    // Adds up the header and the rows that recentSection would show. With an error or an empty
    // list the header alone is counted, which keeps the estimate on the low side.
    int recent() const
    {
        const auto value = m_figures.read(recentSessionsProvider);
        int height = header(QStringLiteral("Recent sessions"));
        // The error and empty views are not counted.
        if (value.hasError() || (value.hasData() && value.value().isEmpty()))
            return height;
        // Two blank cards and the gap between them: 40 + 12 + 40 = 92 under the header.
        if (!value.hasData())
            return height + kSkeletonRow + kRowGap + kSkeletonRow;
        const qm::Clock& clock = clockOf(m_figures);
        for (qsizetype i = 0; i < value.value().size(); ++i) {
            const SoloSession& session = value.value()[i];
            // The gap comes before each row but the first: three cards of 72 take 72 + 84 + 84 =
            // 240.
            height += (i > 0 ? kRowGap : 0) + card(titleOf(session), recentSubtitle(session, clock));
        }
        return height;
    }

    // The section builders use these same constants, so changing one moves the estimate and the
    // real layout together.
    static constexpr int kSectionBelow = 24;
    static constexpr int kStatsBelow = 24;
    static constexpr int kRowGap = 12;
    static constexpr int kSkeletonRow = 40;
    static constexpr int kStatSkeleton = 44;

private:
    // One line of the text in the role, as a KitText shows it.
    int line(const TextRole& role, const QString& text) const
    {
        // The style is picked from the text as well as from the role and theme, so callers pass
        // the very text that will be shown. A fractional height is rounded up: 19.2 gives 20.
        const TextStyle style = AppTextStyles::forText(role(PaletteContext::theme(m_context).textTheme), text);
        return int(std::ceil(style.lineHeight()));
    }
    int header(const QString& title) const { return line(TextRoles::sectionLabel(), title.toUpper()) + 12; }
    // A home card: its insets around the icon's tile or the two lines.
    int card(const QString& title, const QString& subtitle) const
    {
        // The taller of the icon's tile and the text decides. Lines of 24 and 20 make 46 with
        // their gap, so the card is 78; lines of 20 and 16 make only 38, so the tile's 40 wins and
        // the card is 72.
        return 16 + std::max(40, line(TextRoles::titleSmall(), title) + 2 + line(TextRoles::bodySmall(), subtitle)) +
               16;
    }

    // Both members are borrowed, so an instance must not outlive them; layOut keeps its own on the
    // stack.
    const qm::ProviderAccess& m_figures;
    const QWidget* m_context;
};

// A box of the page that paints nothing of its own: grown or shrunk, only
// what it newly covers is painted, not all it holds.
QWidget* staticContents(QWidget* box)
{
    box->setAttribute(Qt::WA_StaticContents);
    return box;
}

// Wraps a provider of any type in one common signature. The value read is dropped: the call serves
// only to have the provider asked for it. The lambda holds the provider by reference and
// figureReads keeps the lambdas in a static, so only a provider that lives as long may be passed.
template <typename P>
HomeScreen::FigureRead figureRead(const P& provider)
{
    return [&provider](const qm::ProviderAccess& ref) { ref.read(provider); };
}

} // namespace

// Lets a caller ask for the dashboard's figures in a loop, without knowing the providers or their
// types. The list is built on the first call and shared afterwards.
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

// Makes the parts that outlast a change of layout, which are the host, its listener and the
// refresh action, and then the first page. Later layouts replace only the list inside the host.
HomeScreen::HomeScreen(qm::ProviderContainer& container, SectionFactory teamCheckIn, QWidget* parent)
    // Made by the router, it is made in the page stack it will show in: its
    // parts are made at the window's width and in its style.
    : QWidget(parent ? parent : qm::Router::pageHost()), m_container(&container), m_teamCheckIn(std::move(teamCheckIn))
{
    setObjectName(QStringLiteral("home_screen"));
    markAppPage(this);

    // layOut adds each list to this widget's layout, so the layout has to exist before the call at
    // the end.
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
    // An action answers its shortcut only after it has been added to a widget; having this screen
    // as its parent is not enough.
    addAction(refreshAction);

    layOut(WindowSizeX::of(this) == WindowSize::expanded);
}

// Touches no widget: sections that watch the invalidated providers rebuild on their own. The F5
// action, the header's button and the retry of the error view all end here.
void HomeScreen::refresh()
{
    invalidateSessionData(*m_container);
}

void HomeScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool two = WindowSizeX::of(this) == WindowSize::expanded;
    // Resizing within one width class keeps the page as it is; only crossing the boundary pays for
    // building it anew.
    if (two != m_twoColumns)
        layOut(two);
}

// Makes the empty box that holds the place of the lower parts and stores how to fill it. There is
// a single box and a single pending fill, so a call for a new page replaces both, and a fill left
// over from the page before is dropped.
QWidget* HomeScreen::later(int atLeast, std::function<void(QVBoxLayout* column)> fill)
{
    m_later = staticContents(new QWidget);
    m_later->setMinimumHeight(atLeast);
    columnOf(m_later);
    m_fillLater = std::move(fill);
    return m_later;
}

// Runs the stored fill into a box off the page, pins the placeholder to the height found, settles
// the layouts around it and then puts the box in. With no fill pending it returns at once, so a
// second call for the same page changes nothing.
void HomeScreen::buildLater()
{
    if (!m_later || !m_fillLater)
        return;
    auto* box = new QWidget;
    // The exchange empties m_fillLater before the fill runs, so it cannot start twice even if
    // building the parts should lead back here.
    std::exchange(m_fillLater, {})(columnOf(box));
    // Sized off the page at the width of its place, and that place made as
    // tall first, from the page's body down. Shown in a place too small, the
    // parts would be laid out again from the box up, each in the room it
    // had: every part of the column squeezed, then moved back, and so
    // painted again. Tab still reaches the box's parts where they stand.
    box->ensurePolished();
    const int width = m_later->width();
    // Wrapped text is taller in a narrow place, so the height is asked for at the width the box
    // will really get; a box whose height does not depend on width gives its size hint.
    const int height = box->hasHeightForWidth() ? box->heightForWidth(width) : box->sizeHint().height();
    box->resize(width, height);
    // Pinning both minimum and maximum leaves the layouts above no other height to hand out while
    // they settle.
    m_later->setFixedHeight(height);
    growDownFromBody(m_later);
    replaceChild(m_later, box);
    // The pin is lifted once the box is in: a section that rebuilds later with more or less
    // content would otherwise be held to this height.
    m_later->setMinimumHeight(0);
    m_later->setMaximumHeight(QWIDGETSIZE_MAX);
}

// Works in three passes: up from the changed widget dropping cached sizes, then the scrolling area
// sizing the body, then down again laying out. The widget has to lie inside the body of the
// current list; otherwise the climb would go on to the top of the window.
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
    // Sent and not posted, so the body has its new size before the loop below runs. A posted
    // request would come only after the layouts had been activated at the old size.
    QCoreApplication::sendEvent(m_list, &request);
    // Going backwards starts at the body, so each parent has placed its child before the child
    // lays out its own contents.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if ((*it)->layout())
            (*it)->layout()->activate();
    }
}

// Builds a page for the given mode and retires the one before. Both modes show the same sections
// in a different order. One column leaves stats, continue, ideas and recent for later; two columns
// build continue and ideas at once and leave only recent and stats.
void HomeScreen::layOut(bool twoColumns)
{
    m_twoColumns = twoColumns;
    if (m_list) {
        m_list->hide();
        // layOut can run inside a resize event of this screen, so the old list is only hidden now
        // and is deleted once control is back in the event loop.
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
        // The factory may be empty, and the page then leaves the team's section out.
        if (m_teamCheckIn)
            m_list->addWidget(m_teamCheckIn(*m_container));
        m_list->addWidget(HomeSections::reopen(*m_container));
        m_list->addSpacing(24);
        // Below the fold of a window of any height the page may have.
        const LaterHeights heights(*m_container, this);
        // The stats, continue and ideas heights already include the space below them, so nothing
        // is added between the terms, and a section that shows nothing adds 0. Heights of 128,
        // 130, 130 and 200 keep 588 pixels free.
        const int atLeast = heights.stats() + heights.continued() + heights.ideas() + heights.recent();
        m_list->addWidget(later(atLeast, [this](QVBoxLayout* column) {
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
        const LaterHeights heights(*m_container, this);
        // recent() includes no space below itself, so the gap is added here just as the fill adds
        // it: 200 + 24 + 128 = 352. The gap stays even when the stats show nothing, in the
        // estimate and in the fill alike.
        const int atLeast = heights.recent() + LaterHeights::kSectionBelow + heights.stats();
        rightColumn->addWidget(later(atLeast, [this](QVBoxLayout* column) {
            column->addWidget(recentSection());
            column->addSpacing(LaterHeights::kSectionBelow);
            column->addWidget(statsRow());
        }));
        rightColumn->addStretch(1);
        // The stretch factors share the width 5 to 6: a row of 1132 pixels leaves 1100 beside the
        // gap, 500 for the left and 600 for the right. AlignTop keeps the shorter column at its
        // own height instead of stretching it to the other's.
        rowLayout->addWidget(left, 5, Qt::AlignTop);
        rowLayout->addWidget(right, 6, Qt::AlignTop);
        m_list->addWidget(row);
    }
    m_list->addStretch(1);
    staticContents(m_list->body());
    // The page's first frame is the column's body, which fills the scrolling
    // area and paints under every part: the rest is built once it is on
    // screen.
    afterFirstPaint(m_list->body(), this, [this] { buildLater(); });
    // A hidden list takes no room in this layout, so the new one has the whole host even while the
    // old one still waits to be deleted.
    m_host->layout()->addWidget(m_list);
}

// Reads no provider, so it is a plain widget and not a HomeSection: it stays as built until the
// layout changes.
QWidget* HomeScreen::header()
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("home_header"));
    auto* column = columnOf(header, 8);

    auto* brandRow = new QWidget;
    auto* brandLayout = new QHBoxLayout(brandRow);
    brandLayout->setContentsMargins(0, 0, 0, 0);
    brandLayout->addWidget(new KitText(QStringLiteral("QUILLMERE"), TextRoles::sectionLabel()), 1, Qt::AlignVCenter);
    // Inside the lambda a bare refresh would name the local variable being declared, hence the
    // explicit this.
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

    // Each part starts 40 ms after the one above it, so the header comes in from top to bottom;
    // dailyHero carries on at 160 ms.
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

// The card is there in every state: without a value the deck stays empty and the card is built
// with none. The day is watched as well as the card, so the weekday follows a change of date.
HomeSection* HomeScreen::dailyHero()
{
    return new HomeSection(*m_container, QStringLiteral("home_daily_section"),
                           [](qm::WidgetRef& ref, QWidget* context) -> QWidget* {
                               const auto card = ref.watch(dailyCardProvider);
                               std::optional<DeckId> deck;
                               if (const ThinkingCard* value = card.valueOrNull())
                                   deck = value->deck();
                               auto* hero = new DailyHeroCard(deck, weekdayLabel(ref.watch(localDayProvider)),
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
            // The clock is read and not watched, so the relative date is the one at the last build
            // and does not move on by itself.
            const QString subtitle = continueSubtitle(session, clockOf(ref));
            auto* box = new QWidget;
            auto* column = columnOf(box);
            column->addWidget(new SectionHeader(QStringLiteral("Continue session")));
            // The click comes long after this builder has returned, so the callback takes its own
            // copy of the id and no reference into the session.
            const QString id = session.id();
            // The pointer turns null when the context is destroyed, and a click that comes after
            // that does nothing.
            QPointer<QWidget> guard(context);
            auto* card = new HomeCard(HomeIcons::playArrow, titleOf(session), subtitle, [guard, id] {
                if (guard)
                    AppNavigation::goPlay(guard, id);
            });
            card->setObjectName(QStringLiteral("home_continue"));
            column->addWidget(card);
            // The space is part of the box, so it goes away with the section when there is nothing
            // to continue.
            column->addSpacing(LaterHeights::kSectionBelow);
            return box;
        });
}

// Returns a box in every state; without a value the card shows the text for 0. The header's button
// and the card lead to the same place.
HomeSection* HomeScreen::ideasSection()
{
    return new HomeSection(
        *m_container, QStringLiteral("home_ideas_section"), [](qm::WidgetRef& ref, QWidget* context) -> QWidget* {
            const auto value = ref.watch(visibleOpportunitiesProvider);
            const CardText text = ideasText(value.valueOrNull() ? value.valueOrNull()->size() : 0);
            auto* box = new QWidget;
            auto* column = columnOf(box);
            column->addWidget(
                new SectionHeader(QStringLiteral("My ideas"), QStringLiteral("See all"), AppNavigation::goIdeasAction(context)));
            auto* card =
                new HomeCard(AppIcons::lightbulbOutlined, text.title, text.subtitle, AppNavigation::goIdeasAction(context));
            card->setObjectName(QStringLiteral("home_ideas"));
            column->addWidget(card);
            column->addSpacing(LaterHeights::kSectionBelow);
            return box;
        });
}

// Keeps the header in place and puts one of four bodies under it: error, skeleton, empty view or
// list.
HomeSection* HomeScreen::recentSection()
{
    return new HomeSection(
        *m_container, QStringLiteral("home_recent_section"), [this](qm::WidgetRef& ref, QWidget* context) -> QWidget* {
            const auto value = ref.watch(recentSessionsProvider);
            auto* box = new QWidget;
            auto* column = columnOf(box);
            column->addWidget(new SectionHeader(QStringLiteral("Recent sessions")));
            // The error is tested first, so it would win over data held beside it. The later
            // branches call value() only once hasData() is known to be true.
            if (value.hasError()) {
                auto* error = new ErrorStateView(QStringLiteral("Could not load your sessions"), value.error(),
                                                 [this] { refresh(); });
                error->setObjectName(QStringLiteral("home_recent_error"));
                column->addWidget(error);
            } else if (!value.hasData()) {
                auto* skeleton = new QWidget;
                skeleton->setObjectName(QStringLiteral("home_recent_skeleton"));
                auto* rows = columnOf(skeleton, LaterHeights::kRowGap);
                rows->addWidget(blankCard(LaterHeights::kSkeletonRow));
                rows->addWidget(blankCard(LaterHeights::kSkeletonRow));
                column->addWidget(skeleton);
            } else if (value.value().isEmpty()) {
                auto* empty = new EmptyStateView(HomeIcons::history, nullptr, QStringLiteral("No sessions yet"),
                                                 QStringLiteral("Flip your first card and it will show up here."));
                empty->setObjectName(QStringLiteral("home_recent_empty"));
                column->addWidget(empty);
            } else {
                auto* list = new QWidget;
                auto* rows = columnOf(list, LaterHeights::kRowGap);
                QPointer<QWidget> guard(context);
                for (const SoloSession& session : value.value()) {
                    // Every status but completed counts as unfinished: it gets the other icon, and
                    // a click goes back to playing instead of to the summary.
                    const bool completed = session.status() == SessionStatus::completed;
                    const QString subtitle = recentSubtitle(session, clockOf(ref));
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

// Shows three tiles, three blank cards while loading, or nothing after an error or before the
// first completed session.
HomeSection* HomeScreen::statsRow()
{
    return new HomeSection(
        *m_container, QStringLiteral("home_stats_section"), [](qm::WidgetRef& ref, QWidget*) -> QWidget* {
            const auto value = ref.watch(thinkingStatsProvider);
            auto* row = new QWidget;
            auto* layout = new QHBoxLayout(row);
            // The space below is the row's own margin, so no gap is left when the row is not
            // shown.
            layout->setContentsMargins(0, 0, 0, LaterHeights::kStatsBelow);
            layout->setSpacing(12);
            // The row has no parent yet, so nothing else would free it; it is deleted, along with
            // its layout, before the section is told to show nothing.
            if (value.hasError())
                return delete row, nullptr;
            if (!value.hasData()) {
                row->setObjectName(QStringLiteral("home_stats_skeleton"));
                for (int i = 0; i < 3; ++i)
                    layout->addWidget(blankCard(LaterHeights::kStatSkeleton), 1);
                return row;
            }
            const ThinkingStats& stats = value.value();
            // Completed sessions decide, not the counters: after one session without any see
            // answers the row does show, with a dash in that tile.
            if (stats.completedSessions == 0)
                return delete row, nullptr;
            row->setObjectName(QStringLiteral("home_stats"));
            // Each figure is a share of its own total: 3 held of 4 recalls that were not skipped
            // gives 75%. The order has to match statTileTexts.
            const QString values[] = {
                ThinkingStats::percent(stats.seeConcrete, stats.seeAnswers),
                ThinkingStats::percent(stats.calibrationHits, stats.calibrationCounted),
                ThinkingStats::percent(stats.recallHeld, stats.recallNotSkipped),
            };
            for (std::size_t i = 0; i < statTileTexts().size(); ++i) {
                const StatTileText& text = statTileTexts()[i];
                auto* tile = new StatTile(values[i], text.label, text.icon);
                tile->setObjectName(QString::fromLatin1(text.key));
                layout->addWidget(tile, 1);
            }
            return row;
        });
}

} // namespace qm
