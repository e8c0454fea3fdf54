#include "support/kit_fixture.h"

#include "core/layout/max_width_box.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/page_view.h"
#include "core/widgets/text_views.h"
#include "core/widgets/view_finder.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// A box of a fixed preferred size.
QWidget* box(int w, int h)
{
    auto* view = new QWidget();
    view->setFixedSize(w, h);
    return view;
}

using LayoutsTest = KitFixture;

TEST_F(LayoutsTest, flowLayoutWrapsRunsAndItsHeightFollowsTheWidth)
{
    QWidget host;
    auto* flow = new FlowLayout(&host, 8, 10);
    for (int i = 0; i < 5; ++i)
        flow->addWidget(box(100, 30));
    struct Case {
        int width;
        int runs;
        int height;
    };
    // 100 + 8 + 100 = 208 fits two a run; 316 fits three; 532 all five.
    for (const Case& c : std::vector<Case>{{100, 5, 5 * 30 + 4 * 10}, {207, 5, 190}, {208, 3, 3 * 30 + 2 * 10},
                                           {316, 2, 70}, {532, 1, 30}, {2000, 1, 30}}) {
        EXPECT_EQ(flow->runCount(c.width), c.runs) << c.width;
        EXPECT_EQ(flow->heightForWidth(c.width), c.height) << c.width;
    }
    EXPECT_TRUE(flow->hasHeightForWidth());
}

TEST_F(LayoutsTest, flowLayoutPlacesItemsLeftToRightThenWraps)
{
    QWidget host;
    auto* flow = new FlowLayout(&host, 8, 10);
    std::vector<QWidget*> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(box(100, 30));
        flow->addWidget(items.back());
    }
    flow->setGeometry(QRect(0, 0, 210, 100));
    EXPECT_EQ(items[0]->geometry(), QRect(0, 0, 100, 30));
    EXPECT_EQ(items[1]->geometry(), QRect(108, 0, 100, 30));
    EXPECT_EQ(items[2]->geometry(), QRect(0, 40, 100, 30));

    // Centred, each run sits in the middle of the width: the full run leaves
    // 2 px, the lone item 110.
    flow->setCentredRuns(true);
    flow->setGeometry(QRect(0, 0, 210, 100));
    EXPECT_EQ(items[0]->geometry(), QRect(1, 0, 100, 30));
    EXPECT_EQ(items[1]->geometry(), QRect(109, 0, 100, 30));
    EXPECT_EQ(items[2]->geometry(), QRect(55, 40, 100, 30));
}

TEST_F(LayoutsTest, equalHeightGridGivesEveryBoxOfARowTheRowsHeight)
{
    window()->resize(1200, 800);
    std::vector<QWidget*> items{box(10, 40), box(10, 90), box(10, 60)};
    for (QWidget* item : items) {
        item->setMinimumSize(0, 0);
        item->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    items[0]->setMinimumHeight(40);
    items[1]->setMinimumHeight(90);
    items[2]->setMinimumHeight(60);
    auto* grid = show(new EqualHeightGrid(items, 2, 320, 16));
    grid->setFixedWidth(700);
    grid->resize(700, grid->heightForWidth(700));
    QApplication::processEvents();
    EXPECT_EQ(grid->columnsFor(700), 2);
    EXPECT_EQ(items[0]->height(), 90);
    EXPECT_EQ(items[1]->height(), 90);
    EXPECT_EQ(items[0]->width(), items[1]->width());
    EXPECT_EQ(items[2]->y(), 90 + 16);
    EXPECT_EQ(grid->heightForWidth(700), 90 + 16 + 60);
}

TEST_F(LayoutsTest, equalHeightGridIsOneColumnOnACompactWindow)
{
    window()->resize(420, 800);
    auto* grid = show(new EqualHeightGrid({box(10, 40), box(10, 50)}, 3, 100, 16));
    EXPECT_EQ(grid->columnsFor(700), 1);
}

TEST_F(LayoutsTest, stepColumnCentresItsContentOnWideWindowsOnly)
{
    struct Case {
        int windowWidth;
        qreal left;
    };
    for (const Case& c : std::vector<Case>{{420, 16}, {1099, 16}, {1400, (1400 - 640 - 32) / 2.0 + 16}}) {
        window()->resize(c.windowWidth, 800);
        auto* column = show(new StepColumn());
        QApplication::processEvents();
        const QMarginsF insets = column->currentInsets();
        EXPECT_NEAR(insets.left(), c.left, 1.0) << c.windowWidth;
        EXPECT_EQ(insets.top(), 8);
        EXPECT_EQ(insets.bottom(), 48);
        delete column;
    }
}

TEST_F(LayoutsTest, stepColumnRecentresWhenItsMaximumWidthChanges)
{
    window()->resize(1400, 800);
    auto* column = show(new StepColumn(720, StepColumn::defaultInsets(), 0));
    QApplication::processEvents();
    const qreal viewport = column->viewport()->width();
    EXPECT_NEAR(column->currentInsets().left(), (viewport - 720 - 32) / 2.0 + 16, 1.0);
    column->setMaxWidth(1200);
    EXPECT_NEAR(column->currentInsets().left(), (viewport - 1200 - 32) / 2.0 + 16, 1.0);
    EXPECT_EQ(column->column()->contentsMargins().left(), int(std::lround(column->currentInsets().left())));
    delete column;
}

TEST_F(LayoutsTest, textIsCutAfterItsLinesWithAnEllipsis)
{
    auto* text = new KitText(QStringLiteral("one two three four five six seven eight nine ten eleven twelve"),
                             TextRoles::bodyMedium());
    text->setMaxLines(2);
    text->setFixedWidth(90);
    show(text);
    EXPECT_GT(text->lineCountFor(90), 2);
    const QStringList lines = text->visibleLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026)));
    EXPECT_TRUE(text->isElided());
    EXPECT_EQ(text->heightForWidth(90), int(std::ceil(2 * text->style().lineHeight())));
    text->setMaxLines(0);
    EXPECT_FALSE(text->isElided());
}

// Thai wraps at word boundaries, yet never inside a phrase a reader takes as
// one: a demonstrative stays with its word, "ทีละ" and "ไอเดีย" stay whole.
// Every width from narrow to wide is tried, so each possible break is met.
TEST_F(LayoutsTest, thaiTextNeverEndsALineInsideAPhrase)
{
    const QString message = QStringLiteral("ยังไม่ได้ปิดการตัดสินใจ — เก็บไว้ทำทีหลังได้ รอบนี้จะรออยู่ที่หน้าแรก "
                                           "หรือพักไอเดียนี้ไว้ (PARK) ทีละคำถาม");
    auto* text = new KitText(message, TextRoles::bodyMedium());
    show(text);
    int splitSomewhere = 0;
    for (int width = 120; width <= 420; width += 6) {
        text->setFixedWidth(width);
        QApplication::processEvents();
        const QStringList lines = text->visibleLines();
        EXPECT_EQ(lines.join(QString()).remove(QLatin1Char(' ')), QString(message).remove(QLatin1Char(' '))) << width;
        const QFontMetricsF metrics(text->style().font());
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), width + 1) << width << " " << line.toStdString();
        splitSomewhere += lines.size() > 1;
        for (int i = 0; i + 1 < lines.size(); ++i) {
            const QString end = lines[i].trimmed();
            const QString next = lines[i + 1];
            EXPECT_FALSE(next.startsWith(QStringLiteral("นี้"))) << width << " " << next.toStdString();
            EXPECT_FALSE(end.endsWith(QStringLiteral("ที")) && next.startsWith(QStringLiteral("ละ"))) << width;
            EXPECT_FALSE(end.endsWith(QStringLiteral("ไอ")) && next.startsWith(QStringLiteral("เดีย"))) << width;
        }
    }
    EXPECT_GT(splitSomewhere, 10);
}

// A line feed breaks the line, also where the rest would fit beside it; a
// single-line text shows it as a space.
TEST_F(LayoutsTest, textBreaksItsLineAtALineFeed)
{
    auto* text = new KitText(QStringLiteral("Everyone thinks differently.\nLet's see how."), TextRoles::bodyMedium());
    text->setFixedWidth(600);
    show(text);
    EXPECT_EQ(text->visibleLines(), (QStringList{QStringLiteral("Everyone thinks differently."),
                                                 QStringLiteral("Let's see how.")}));
    EXPECT_EQ(text->heightForWidth(600), int(std::ceil(2 * text->style().lineHeight())));
    text->setSingleLine(true);
    EXPECT_EQ(text->visibleLines(), QStringList{QStringLiteral("Everyone thinks differently. Let's see how.")});
}

// The height a text remembers for a width follows every change that moves
// its lines: the text, the line limit and the style.
TEST_F(LayoutsTest, textHeightFollowsItsTextLimitAndStyleAtTheSameWidth)
{
    auto* text = new KitText(QStringLiteral("one"), TextRoles::bodyMedium());
    show(text);
    const int one = text->heightForWidth(90);
    EXPECT_EQ(text->heightForWidth(90), one);
    text->setText(QStringLiteral("one two three four five six seven eight nine ten eleven twelve"));
    const int many = text->heightForWidth(90);
    EXPECT_EQ(many, int(std::ceil(text->lineCountFor(90) * text->style().lineHeight())));
    EXPECT_GT(many, one);
    text->setMaxLines(2);
    EXPECT_EQ(text->heightForWidth(90), int(std::ceil(2 * text->style().lineHeight())));
    text->setMaxLines(0);
    text->setStyle(TextRoles::headlineSmall());
    EXPECT_EQ(text->heightForWidth(90), int(std::ceil(text->lineCountFor(90) * text->style().lineHeight())));
    EXPECT_GT(text->heightForWidth(90), many);
}

// The lines a text keeps for its paint follow every change that moves them:
// its width, its text, its line limit and its style.
TEST_F(LayoutsTest, textDrawsTheLinesOfItsCurrentWidthTextLimitAndStyle)
{
    const QString words = QStringLiteral("one two three four five six seven eight nine ten eleven twelve");
    auto* text = new KitText(words, TextRoles::bodyMedium());
    text->setFixedWidth(90);
    show(text);
    const QStringList narrow = text->visibleLines();
    EXPECT_EQ(narrow.size(), text->lineCountFor(90));
    text->setFixedWidth(600);
    QApplication::processEvents();
    EXPECT_EQ(text->visibleLines(), QStringList{words});
    text->setText(QStringLiteral("one two"));
    EXPECT_EQ(text->visibleLines(), QStringList{QStringLiteral("one two")});
    text->setText(words);
    text->setFixedWidth(90);
    QApplication::processEvents();
    EXPECT_EQ(text->visibleLines(), narrow);
    text->setMaxLines(1);
    ASSERT_EQ(text->visibleLines().size(), 1);
    EXPECT_TRUE(text->visibleLines().front().endsWith(QChar(0x2026)));
    text->setMaxLines(0);
    text->setStyle(TextRoles::headlineSmall());
    const QStringList headline = text->visibleLines();
    EXPECT_GT(headline.size(), narrow.size());
    // The text scale sizes every style's font without changing the style.
    const int height = text->heightForWidth(90);
    const qreal scale = currentTextScale();
    setCurrentTextScale(1.6);
    EXPECT_GT(text->visibleLines().size(), headline.size());
    EXPECT_GT(text->heightForWidth(90), height);
    setCurrentTextScale(scale);
    EXPECT_EQ(text->visibleLines(), headline);
    EXPECT_EQ(text->heightForWidth(90), height);
}

// The lines the layout makes of the text at that width, each without the
// break it ends at: what a text shows when nothing is cut.
QStringList layoutLinesOf(const QString& text, const QFont& font, qreal width)
{
    QString broken = text;
    broken.replace(QChar::LineFeed, QChar::LineSeparator);
    QTextLayout layout(broken, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(1, width));
        lines << text.mid(line.textStart(), line.textLength()).remove(QChar::LineFeed);
    }
    layout.endLayout();
    return lines;
}

// A text whose lines all fit is not laid out again at each width, and one
// that wraps is wrapped from its paragraphs as first shaped: its lines are
// still the layout's of the whole text, at its widest line's width and just
// under it (where a last glyph that overhangs, as "x" does, moves a word
// down), and well under it.
TEST_F(LayoutsTest, textKeepsTheLayoutsLinesAtAndAroundTheWidthItsLinesNeed)
{
    struct Case {
        const char* name;
        QString text;
        TextRole role;
    };
    const std::vector<Case> cases{
        {"latin", QStringLiteral("Think about something real."), TextRoles::bodyMedium()},
        {"overhanging last glyph", QStringLiteral("ax"), TextRoles::bodyMedium()},
        {"overhang in a spaced label", QStringLiteral("TWO BOX"), TextRoles::sectionLabel()},
        {"thai with latin", QStringLiteral("ทีมตอบอีเมลลูกค้าช้า วันละ 68 · fox"), TextRoles::titleSmall()},
        {"italic", QStringLiteral("fluff of"), TextRoles::fixed(TextStyle{}.withItalic())},
        {"paragraphs", QStringLiteral("First line.\nsecond, longer line\n\nlast"), TextRoles::bodySmall()},
        {"ends in a line feed", QStringLiteral("one\n"), TextRoles::bodyMedium()},
        {"trailing space", QStringLiteral("a word "), TextRoles::bodyLarge()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* text = new KitText(c.text, c.role);
        show(text);
        const QFont font = text->style().font();
        qreal widest = 0;
        for (const QString& line : layoutLinesOf(c.text, font, 100000)) {
            QTextLayout one(line, font);
            one.beginLayout();
            const QTextLine laid = one.createLine();
            one.endLayout();
            widest = std::max(widest, laid.naturalTextWidth());
        }
        for (const qreal width : {widest / 3, widest - 1, std::floor(widest), widest, std::ceil(widest), widest + 0.5,
                                  widest + 40}) {
            SCOPED_TRACE(width);
            EXPECT_EQ(text->lineCountFor(width), layoutLinesOf(c.text, font, width).size());
        }
        for (const int width :
             {int(widest / 3), int(std::floor(widest)) - 1, int(std::floor(widest)), int(std::ceil(widest)), 600}) {
            SCOPED_TRACE(width);
            text->setFixedWidth(width);
            QApplication::processEvents();
            const QStringList expected = layoutLinesOf(c.text, font, width);
            EXPECT_EQ(text->visibleLines(), expected);
            EXPECT_EQ(text->heightForWidth(width), int(std::ceil(expected.size() * text->style().lineHeight())));
        }
        delete text;
    }
}

TEST_F(LayoutsTest, textAtItsPreferredWidthKeepsEveryLineWhole)
{
    // A chip or label sized to its text: a word whose last glyph overhangs
    // its advance must not lose that glyph to a line of its own.
    struct Case {
        const char* name;
        QString text;
        TextRole role;
    };
    const std::vector<Case> cases{
        {"rank", QStringLiteral("rank"), TextRoles::labelMedium()},
        {"check", QStringLiteral("check"), TextRoles::labelMedium()},
        {"two words", QStringLiteral("pull and check"), TextRoles::labelLarge()},
        {"spaced label", QStringLiteral("TWO BOX"), TextRoles::sectionLabel()},
        {"italic", QStringLiteral("fluff of"), TextRoles::fixed(TextStyle{}.withItalic())},
        {"thai", QStringLiteral("ดึงข้อมูล จัดอันดับ"), TextRoles::labelMedium()},
        {"paragraphs", QStringLiteral("read\nrank"), TextRoles::bodySmall()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* text = new KitText(c.text, c.role);
        show(text);
        const int width = text->sizeHint().width();
        text->setFixedWidth(width);
        QApplication::processEvents();
        EXPECT_EQ(text->visibleLines(), c.text.split(QLatin1Char('\n')));
        EXPECT_EQ(text->heightForWidth(width), text->sizeHint().height());
        delete text;
    }
}

TEST_F(LayoutsTest, fitTextShrinksToItsWidthAndNeverGrows)
{
    auto* text = new FitText(QStringLiteral("1,234,567,890 %"), TextRoles::stat());
    show(text);
    text->setFixedWidth(40);
    EXPECT_LT(text->fitScale(), 1.0);
    text->setFixedWidth(2000);
    EXPECT_DOUBLE_EQ(text->fitScale(), 1.0);
}

TEST_F(LayoutsTest, validationLineTakesNoRoomWithoutAMessage)
{
    auto* line = show(new ValidationLine());
    EXPECT_FALSE(line->isVisibleTo(window()));
    line->setMessage(QStringLiteral("ใส่ตัวเลขอย่างน้อยหนึ่งตัว"));
    EXPECT_TRUE(line->isVisibleTo(window()));
    EXPECT_EQ(line->color(), QColor(0xDC, 0x26, 0x26));
    EXPECT_EQ(line->message(), QStringLiteral("ใส่ตัวเลขอย่างน้อยหนึ่งตัว"));
    line->clear();
    EXPECT_FALSE(line->isVisibleTo(window()));
    EXPECT_EQ(line->message(), std::nullopt);
}

TEST_F(LayoutsTest, replaceChildLeavesOnlyTheNewViewAndCentredKeepsItsChildsSizeInTheMiddle)
{
    auto* holder = show(new QWidget());
    new QVBoxLayout(holder);
    holder->resize(300, 300);
    QPointer<QWidget> first = box(40, 20);
    replaceChild(holder, first);
    QWidget* second = centred(box(60, 30));
    replaceChild(holder, second);
    QApplication::processEvents();
    ASSERT_EQ(holder->layout()->count(), 1);
    EXPECT_EQ(holder->layout()->itemAt(0)->widget(), second);
    EXPECT_TRUE(second->isVisibleTo(window()));
    // The old view is hidden at once and deleted once control returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    QWidget* child = second->findChild<QWidget*>();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->size(), QSize(60, 30));
    EXPECT_EQ(child->geometry().center().x(), second->rect().center().x());
    EXPECT_NEAR(child->geometry().center().y(), second->rect().center().y(), 1);
}

// A view Tab stops at, named for where it stands.
QWidget* tabStop(const char* name)
{
    auto* view = box(20, 20);
    view->setObjectName(QString::fromLatin1(name));
    view->setFocusPolicy(Qt::StrongFocus);
    return view;
}

// A column of the given views.
QWidget* columnWith(std::initializer_list<QWidget*> views)
{
    auto* view = new QWidget();
    QVBoxLayout* column = columnOf(view);
    for (QWidget* child : views)
        column->addWidget(child);
    return view;
}

// The names of the views Tab stops at, in the window's order.
std::string tabStops(QWidget* window)
{
    QStringList names;
    for (QWidget* view = window->nextInFocusChain(); view != window; view = view->nextInFocusChain()) {
        if (view->focusPolicy() != Qt::NoFocus && view->isVisibleTo(window))
            names << view->objectName();
    }
    return names.join(QLatin1Char(' ')).toStdString();
}

TEST_F(LayoutsTest, replaceChildPutsTheNewViewsInTheTabOrderWhereTheHolderStands)
{
    auto* holder = columnWith({});
    show(columnWith({tabStop("above"), holder, tabStop("below")}));
    QApplication::processEvents();

    replaceChild(holder, columnWith({tabStop("a1"), tabStop("a2")}));
    EXPECT_EQ(tabStops(window()), "above a1 a2 below");

    // A holder inside the new view takes its place there in turn.
    auto* inner = columnWith({});
    replaceChild(holder, columnWith({tabStop("b1"), inner, tabStop("b2")}));
    replaceChild(inner, columnWith({tabStop("c1")}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tabStops(window()), "above b1 c1 b2 below");

    replaceChild(holder, nullptr);
    EXPECT_EQ(holder->layout()->count(), 0);
    EXPECT_EQ(tabStops(window()), "above below");
}

// Content rebuilt under the focus keeps the focus at its place: it does not
// move on to the next stop far down the page, nor scroll the page there.
TEST_F(LayoutsTest, replaceChildKeepsTheFocusAtItsPlaceAndThePageWhereItWas)
{
    auto* holder = columnWith({tabStop("a1")});
    auto* far = box(20, 2000);
    auto* page = columnWith({holder, far, tabStop("below")});
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setWidget(page);
    show(area);
    area->setFixedSize(300, 400);
    QApplication::processEvents();
    window()->activateWindow();
    ViewFinder::find(window(), QStringLiteral("a1"))->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("a1"));

    replaceChild(holder, columnWith({tabStop("b1"), tabStop("b2")}));
    QApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("b1"));
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);

    // Content that takes no focus does not scroll the page down either.
    replaceChild(holder, columnWith({box(20, 20)}));
    QApplication::processEvents();
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);
}

// The stop before the holder may sit deep inside the views before it, or be
// the view around the holder itself.
TEST_F(LayoutsTest, replaceChildFollowsTheStopNestedBeforeTheHolderOrTheStopAroundIt)
{
    auto* earlier = columnWith({});
    auto* holder = columnWith({});
    auto* framed = columnWith({});
    auto* frame = columnWith({framed});
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFocusPolicy(Qt::StrongFocus);
    show(columnWith({tabStop("top"), earlier, holder, frame, tabStop("below")}));
    QApplication::processEvents();

    replaceChild(earlier, columnWith({columnWith({tabStop("deep")}), columnWith({})}));
    replaceChild(holder, columnWith({tabStop("a1")}));
    EXPECT_EQ(tabStops(window()), "top deep a1 frame below");

    replaceChild(framed, columnWith({tabStop("f1"), tabStop("f2")}));
    EXPECT_EQ(tabStops(window()), "top deep a1 frame f1 f2 below");
}

TEST_F(LayoutsTest, pagerChangesPageByAnimationAndByADragPastHalfway)
{
    Motion::reducedOverride = true;
    auto* pager = show(new PageView({box(1, 1), box(1, 1), box(1, 1)}));
    pager->setFixedSize(400, 300);
    QApplication::processEvents();
    std::vector<int> changes;
    QObject::connect(pager, &PageView::pageChanged, [&](int index) { changes.push_back(index); });
    pager->animateToPage(1, 0ms, QEasingCurve());
    EXPECT_EQ(pager->currentPage(), 1);
    pager->beginDrag();
    pager->dragBy(-150); // short of halfway: back to 1
    pager->endDrag();
    EXPECT_EQ(pager->currentPage(), 1);
    pager->beginDrag();
    pager->dragBy(-201);
    EXPECT_EQ(pager->currentPage(), 2); // reported as soon as it fills most of the view
    pager->endDrag();
    EXPECT_DOUBLE_EQ(pager->position(), 2.0);
    EXPECT_EQ(changes, (std::vector<int>{1, 2}));
}

} // namespace
} // namespace qm::test
