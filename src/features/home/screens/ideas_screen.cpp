/*
 * Shows the visible ideas as a filtered list that grows by batches, with a detail pane beside it
 * when the window is expanded. Any change of data, filter or window class runs render, which
 * builds a new body: error, spinner, empty state or list. The tiles are added by growList only
 * once that body is in place, and again as scrolling or layout moves the scroll bar. Picking an
 * idea in the wide layout avoids a render: it marks the tiles and swaps the pane alone.
 */
#include "features/home/screens/ideas_screen.h"

#include "core/layout/window_size.h"
#include "core/motion/reveal_in.h"
#include "core/routing/app_navigation.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_page.h"
#include "core/theme/palette_context.h"
#include "core/widgets/chips.h"
#include "core/widgets/deck_cover_stack.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/progress.h"
#include "core/widgets/state_views.h"
#include "features/home/data/home_providers.h"
#include "features/home/screens/home_page.h"
#include "features/home/screens/idea_tile.h"
#include "features/home/screens/opportunity_detail_pane.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr AppIcon kLightbulb{0xe90f};
constexpr AppIcon kFilterOff{0xeb32};
constexpr AppIcon kTouch{0xe913};
constexpr int kListWidth = 380;
// Tiles beyond this position share the last delay step, so that those far down a long list do not
// wait ever longer to appear.
constexpr int kMaxStagger = 6;
// How close to the end of the list a scroll brings the next tiles.
constexpr int kGrowMargin = 600;

// The filter chips in a row that scrolls sideways; its last 24 pixels fade
// into the page.
class FilterBar : public QScrollArea {
public:
    // focusChosen: the bar it replaces had the focus, which goes on to the
    // chosen chip instead of falling back to the first one.
    FilterBar(IdeaFilter chosen, const QMap<IdeaFilter, int>& counts, std::function<void(IdeaFilter)> onTap,
              bool focusChosen)
        : m_focusChosen(focusChosen)
    {
        setObjectName(QStringLiteral("ideas_filter_bar"));
        setFixedHeight(52);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        viewport()->setAutoFillBackground(false);
        auto* row = new QWidget;
        row->setAutoFillBackground(false);
        auto* layout = new QHBoxLayout(row);
        // The right margin equals the width of the fade, so the last chip can be scrolled fully
        // out from under it.
        layout->setContentsMargins(16, 0, 24, 0);
        layout->setSpacing(8);
        for (const auto& entry : EnumNames<IdeaFilter>::entries) {
            const IdeaFilter filter = entry.value;
            const QString label = IdeaFilters::label(filter) + QStringLiteral(" · ") +
                                  QString::number(counts.value(filter, 0));
            auto* chip = ChoiceChip::forValue(QStringLiteral("ideas_filter_"), filter, label, filter == chosen,
                                              [onTap, filter](bool) { onTap(filter); });
            layout->addWidget(chip, 0, Qt::AlignVCenter);
            if (filter == chosen)
                m_chosen = chip;
        }
        layout->addStretch(1);
        setScrollContent(this, row);
        // The row takes its full width only once laid out, after the bar is
        // shown: the scroll range, and so the chip's place, come with it
        // (the area already watches the row; eventFilter below follows).
        m_fade = new Fade(this);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        // The fade lies over the right edge of the bar and not in the row, so it stays put while
        // the chips scroll: at a width of 380 it covers 356 to 380. It is raised to stay above the
        // viewport.
        m_fade->setGeometry(width() - 24, 0, 24, height());
        m_fade->raise();
        revealChosen();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The area sets its scroll range on the row's resize first.
        const bool handled = QScrollArea::eventFilter(watched, event);
        if (watched == widget() && event->type() == QEvent::Resize)
            revealChosen();
        return handled;
    }
    void showEvent(QShowEvent* event) override
    {
        QScrollArea::showEvent(event);
        if (m_focusChosen && m_chosen) {
            // Cleared at once, so that hiding and showing the same bar later does not take the
            // focus again.
            m_focusChosen = false;
            // Queued: the bar this one replaces is hidden after it is shown,
            // and the focus leaving it would land on this bar's first chip.
            QPointer<QWidget> chip(m_chosen);
            QMetaObject::invokeMethod(
                this,
                [this, chip] {
                    if (!chip)
                        return;
                    chip->setFocus(Qt::OtherFocusReason);
                    revealChosen();
                },
                Qt::QueuedConnection);
        }
        revealChosen();
    }

private:
    // The bar is made afresh for each choice, so it starts scrolled to the
    // left: the chosen chip (the last ones on a narrow window) is brought
    // clear of the fade.
    void revealChosen()
    {
        if (!m_chosen || !widget())
            return;
        // A pending layout is carried out first, otherwise the chip could still report an old
        // place. The margin of 40 is the 24 of the fade and 16 more.
        widget()->layout()->activate();
        ensureWidgetVisible(m_chosen, 40, 0);
    }

    QWidget* m_chosen = nullptr;
    bool m_focusChosen;
    class Fade : public QWidget {
    public:
        // Mouse events pass through to the chips beneath, which stay clickable under the fade.
        explicit Fade(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            // The palette is read at each paint, so the fade follows a change of theme. Both ends
            // use the page's colour and differ only in opacity.
            QColor page = PaletteContext::palette(this).background;
            QLinearGradient gradient(0, 0, width(), 0);
            const QColor clear = AppColors::withOpacity(page, 0);
            gradient.setColorAt(0, clear);
            gradient.setColorAt(1, page);
            QPainter(this).fillRect(rect(), gradient);
        }
    };
    // Set at the end of the constructor; resizeEvent uses it without a test.
    Fade* m_fade;
};

class VerticalDivider : public QWidget {
public:
    VerticalDivider()
    {
        setObjectName(QStringLiteral("ideas_divider"));
        setFixedWidth(1);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), PaletteContext::palette(this).border); }
};

} // namespace

IdeasScreen::IdeasScreen(qm::ProviderContainer& container, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_host(new QWidget)
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    columnOf(m_host);
    layHomePage(this, container, QStringLiteral("ideas_screen"), QStringLiteral("Ideas"), PageScaffold::Leading::none,
                m_host);
    // Must be known before the first render, because listBody chooses between one and two panes by
    // it.
    m_wide = WindowSizeX::of(this) == WindowSize::expanded;
    m_ref.renderNow();
}

IdeasScreen::~IdeasScreen() = default;

QList<IdeaTile*> IdeasScreen::tiles() const
{
    // Holds only the tiles made so far, not one for each idea shown, and is empty in the states
    // without a list.
    return m_list ? m_list->body()->findChildren<IdeaTile*>() : QList<IdeaTile*>();
}

void IdeasScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool wide = WindowSizeX::of(this) == WindowSize::expanded;
    // Only crossing the limit of the expanded class needs a new body; any other resize is left to
    // the layouts.
    if (wide != m_wide) {
        m_wide = wide;
        m_ref.renderNow();
    }
}

void IdeasScreen::render(qm::WidgetRef& ref)
{
    const auto value = ref.watch(visibleOpportunitiesProvider);
    QWidget* next = nullptr;
    // Both point into the old body, which is about to be replaced. They stay null unless listBody
    // sets them, and that is how growList and select know that there is nothing to act on.
    m_list = nullptr;
    m_detailSlot = nullptr;
    if (value.hasError()) {
        auto* error = new ErrorStateView(QStringLiteral("Could not load your ideas"), value.error(),
                                         [this] { invalidateSessionData(*m_container); });
        error->setObjectName(QStringLiteral("ideas_error"));
        next = centred(error);
    } else if (!value.hasData()) {
        auto* spinner = new Spinner;
        spinner->setObjectName(QStringLiteral("ideas_loading"));
        next = centred(spinner);
    } else if (value.value().isEmpty()) {
        auto* empty = new EmptyStateView(kLightbulb,
                                         new DeckCoverStack({DeckId::see, DeckId::imagine, DeckId::think}, 64),
                                         QStringLiteral("No ideas yet"),
                                         QStringLiteral("Finish a session and your canvas lands here."),
                                         QStringLiteral("FLIP SOLO"), AppNavigation::goModesAction(this));
        empty->setObjectName(QStringLiteral("ideas_empty"));
        next = centred(empty);
    } else {
        // The unfiltered ideas are kept, since the chip counts cover all of them whatever filter
        // is chosen.
        m_all = value.value();
        next = listBody();
    }
    m_body = next;
    replaceChild(m_host, m_body);
    // Only now, with the list in the page, is the first batch made.
    if (m_list)
        growList();
}

QWidget* IdeasScreen::listBody()
{
    m_shown.clear();
    for (const Opportunity& opportunity : m_all) {
        if (IdeaFilters::matches(m_filter, opportunity))
            m_shown << opportunity;
    }
    // m_chosen is what the user picked and m_selected what is marked now. If B was picked and a
    // filter leaves A and C, A is marked; once the filter shows B again, B is marked again. With
    // nothing shown the selection stays empty.
    m_selected.clear();
    if (!m_shown.isEmpty()) {
        m_selected = m_shown.first().id();
        for (const Opportunity& opportunity : m_shown) {
            if (m_chosen && opportunity.id() == *m_chosen)
                m_selected = *m_chosen;
        }
    }

    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("ideas_list_column"));
    auto* columnLayout = columnOf(column);
    const QWidget* focused = QApplication::focusWidget();
    // Asked while the old bar is still in place, because replacing it loses the focus. The name
    // prefix matches the bar itself as well as its chips.
    const bool barHadFocus = focused && isAncestorOf(focused) &&
                             focused->objectName().startsWith(QStringLiteral("ideas_filter_"));
    columnLayout->addWidget(new FilterBar(
        m_filter, IdeaFilters::counts(m_all), [this](IdeaFilter f) { choose(f); }, barHadFocus));
    // The new list starts without tiles, so the count of those made starts over with it.
    m_made = 0;
    if (!m_shown.isEmpty()) {
        m_list = new StepColumn(720, StepColumn::defaultInsets(), 0);
        m_list->setObjectName(QStringLiteral("ideas_list"));
        // The stretch takes the height left over and keeps a few tiles at the top; growList
        // inserts in front of it.
        m_list->addStretch(1);
        // More tiles join as the list nears its end, or while it does not
        // fill its height yet.
        connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { growList(); });
        connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { growList(); });
        columnLayout->addWidget(m_list, 1);
    } else {
        auto* empty = new EmptyStateView(kFilterOff, nullptr,
                                         QStringLiteral("Nothing marked ") + IdeaFilters::label(m_filter),
                                         QStringLiteral("Try a different filter."), QStringLiteral("SHOW ALL"),
                                         [this] { choose(IdeaFilter::all); });
        empty->setObjectName(QStringLiteral("ideas_filter_empty"));
        columnLayout->addWidget(centred(empty), 1);
    }
    // In the narrow layout the list is the whole body and the detail slot stays null.
    if (!m_wide)
        return column;

    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("ideas_two_pane"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    column->setFixedWidth(kListWidth);
    rowLayout->addWidget(column);
    rowLayout->addWidget(new VerticalDivider);
    // The slot stays while its content changes, so picking another idea leaves the list and its
    // scroll position alone. It must be set before showDetail, which fills it.
    m_detailSlot = new QWidget;
    m_detailSlot->setObjectName(QStringLiteral("ideas_detail_slot"));
    columnOf(m_detailSlot);
    showDetail();
    rowLayout->addWidget(m_detailSlot, 1);
    return row;
}

void IdeasScreen::showDetail()
{
    QWidget* detail = nullptr;
    if (!m_selected.isEmpty()) {
        // A new pane for every idea.
        detail = new QWidget;
        detail->setObjectName(QStringLiteral("ideas_detail_") + m_selected);
        columnOf(detail)->addWidget(new OpportunityDetailPane(*m_container, m_selected));
    } else {
        auto* pick = new EmptyStateView(kTouch, nullptr, QStringLiteral("Pick an idea"),
                                        QStringLiteral("Its canvas and next action open here."));
        pick->setObjectName(QStringLiteral("ideas_pick"));
        detail = centred(pick);
    }
    replaceChild(m_detailSlot, detail);
}

void IdeasScreen::growList()
{
    if (!m_list || m_made >= m_shown.size())
        return;
    QScrollBar* bar = m_list->verticalScrollBar();
    // With a maximum of 2000, a value of 1300 leaves 700 and adds nothing, while 1450 leaves 550
    // and brings the next batch. The very first batch does not depend on the scroll bar, whose
    // range says nothing yet. Added tiles change the range, which calls this again until the end
    // is far enough away or all are made.
    const bool nearEnd = bar->maximum() - bar->value() < kGrowMargin;
    if (m_made > 0 && !nearEnd)
        return;
    const int until = std::min<int>(m_made + kBatch, int(m_shown.size()));
    for (; m_made < until; ++m_made) {
        const Opportunity& opportunity = m_shown.at(m_made);
        const QString id = opportunity.id();
        // Left empty in the narrow layout, where the tile then opens the idea's own page.
        std::function<void()> onTap;
        if (m_wide)
            onTap = [this, id] { select(id); };
        auto* tile = new IdeaTile(*m_container, opportunity, m_wide && id == m_selected, std::move(onTap));
        auto* entry = RevealIn::staggered(tile, std::min(m_made, kMaxStagger));
        // Before the closing stretch; 12 pixels below each tile.
        const int at = m_list->column()->count() - 1;
        // With the stretch at index 4 the tile goes in at 4 and the gap at 5, which moves the
        // stretch to 6, the place for the next tile.
        m_list->column()->insertWidget(at, entry);
        m_list->column()->insertSpacing(at + 1, 12);
    }
}

void IdeasScreen::choose(IdeaFilter filter)
{
    // The user's pick is left untouched, so it can return when a later filter shows that idea
    // again.
    m_filter = filter;
    m_ref.renderNow();
}

void IdeasScreen::select(const QString& id)
{
    // Recorded even when the idea is already marked: tapping the one marked by default makes it a
    // real pick, which later renders then prefer over the first idea.
    m_chosen = id;
    if (id == m_selected || !m_detailSlot)
        return;
    m_selected = id;
    // Only existing tiles are marked here; those made later compare their id with m_selected in
    // growList.
    for (IdeaTile* tile : tiles())
        tile->setSelected(tile->opportunity().id() == id);
    showDetail();
}

} // namespace qm
