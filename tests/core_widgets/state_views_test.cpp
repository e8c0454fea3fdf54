/*
 * Checks the views that stand in for missing content, an error view with a retry button and an
 * empty view with an optional action, together with section labels, section headers and a note.
 * Some tests check which parts exist for which arguments, where a part not wanted is a null
 * pointer. Others lay the views out in wide, short and roomy settings and measure their parts
 * after events have run. Actions are given as callbacks that count, so a click can be followed to
 * its effect.
 */
#include "support/kit_fixture.h"

#include "core/theme/app_text_styles.h"
#include "core/widgets/buttons.h"
#include "core/widgets/deck_cover_stack.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/section_views.h"
#include "core/widgets/state_views.h"

#include "qm/errors.h"

#include <QScrollArea>
#include <QScrollBar>

namespace qm::test {
namespace {

using StateViewsTest = KitFixture;

TEST_F(StateViewsTest, errorTextIsShortenedAfter160Characters)
{
    struct Case {
        int length;
        int shownLength;
        bool ellipsis;
    };
    // The cut starts at 161: a text of 160 is kept as it is, while 161 and 400 both become 160
    // characters plus one ellipsis. That is why the input of 161 still gives 161 characters, but
    // with a different end.
    for (const Case& c : std::vector<Case>{{0, 0, false}, {159, 159, false}, {160, 160, false}, {161, 161, true},
                                           {400, 161, true}}) {
        const QString text(c.length, QLatin1Char('x'));
        const QString shown = ErrorStateView::shortened(text);
        EXPECT_EQ(shown.size(), c.shownLength) << c.length;
        EXPECT_EQ(shown.endsWith(QChar(0x2026)), c.ellipsis) << c.length;
        if (c.ellipsis) {
            // Checks that the front of the text is kept untouched, which the length and the
            // ellipsis alone would not show.
            EXPECT_EQ(shown.left(160), text.left(160));
        }
    }
}

TEST_F(StateViewsTest, errorViewShowsTheShortenedTextOfTheFailure)
{
    const QString message(200, QLatin1Char('m'));
    auto* view = show(new ErrorStateView(QStringLiteral("Could not load your ideas"),
                                         std::make_exception_ptr(qm::IoError(message)), [] {}));
    ASSERT_NE(view->errorLine(), nullptr);
    // The expected line is built from the error's own text and not from the bare message, so the
    // test holds even if the error type adds words to it.
    const QString expected = ErrorStateView::shortened(qm::IoError(message).text());
    EXPECT_EQ(view->errorLine()->text(), expected);
    // 160 characters and the ellipsis. The limit of three lines on the label is a separate one,
    // applied to the layout and not to the string.
    EXPECT_EQ(view->errorLine()->text().size(), 161);
    EXPECT_EQ(view->errorLine()->maxLines(), 3);
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Could not load your ideas"));
}

TEST_F(StateViewsTest, errorViewWithoutAnErrorHasNoErrorLineButAlwaysItsButton)
{
    int retries = 0;
    // Passing no error removes only the error line. The button stays, and its label falls back to
    // TRY AGAIN when none is given, as the second view shows.
    auto* view = show(new ErrorStateView(QStringLiteral("Lost the session"), std::nullopt, [&] { ++retries; },
                                         QStringLiteral("GO HOME")));
    EXPECT_EQ(view->errorLine(), nullptr);
    ASSERT_NE(view->retryButton(), nullptr);
    EXPECT_EQ(view->retryButton()->label(), QStringLiteral("GO HOME"));
    view->retryButton()->click();
    EXPECT_EQ(retries, 1);
    auto* plain = show(new ErrorStateView(QStringLiteral("x"), std::nullopt, [] {}));
    EXPECT_EQ(plain->retryButton()->label(), QStringLiteral("TRY AGAIN"));
}

// On a wide window the retry button keeps its label's width, centred as the
// empty state's is; on a short one the views scroll rather than squeeze their
// texts or draw their illustration over the title.
TEST_F(StateViewsTest, stateViewsKeepTheirShapeOnWideAndShortWindows)
{
    window()->resize(1280, 760);
    auto* error = show(new ErrorStateView(QStringLiteral("This session cannot be played"),
                                          QStringLiteral("Session not found. It may have been deleted."), [] {},
                                          QStringLiteral("GO HOME")));
    QApplication::processEvents();
    KitButton* retry = error->retryButton();
    // The view is about as wide as the 1280 window, so a button stretched to fill its column would
    // be far beyond 400.
    EXPECT_LT(retry->width(), 400);
    // The button's centre is in its own coordinates and must be mapped into the view's before the
    // two can be compared. A tolerance of 2 allows for halves lost to integer rounding.
    const int middle = retry->mapTo(error, retry->rect().center()).x();
    EXPECT_NEAR(middle, error->width() / 2, 2);
    delete error;

    // A holder without a layout, so that the view gets exactly the short
    // size whatever it would ask for.
    auto* holder = show(new QWidget);
    struct Case {
        const char* name;
        QWidget* view;
    };
    // Both views are made up front without a parent. Each gets the holder as parent in its own
    // pass and is deleted at the end of it, so the two are never on show together.
    const std::vector<Case> cases = {
        {"error", new ErrorStateView(QStringLiteral("Could not load your ideas"),
                                     QStringLiteral("The store could not be read: the file is locked by another "
                                                    "program, so nothing was loaded."),
                                     [] {})},
        {"empty", new EmptyStateView(KitIcons::add, new DeckCoverStack({DeckId::see, DeckId::imagine, DeckId::think}, 64),
                                     QStringLiteral("No ideas yet"),
                                     QStringLiteral("Finish a session and your canvas lands here."),
                                     QStringLiteral("FLIP SOLO"), [] {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.view->setParent(holder);
        // 180 is too short for the whole column, which forces the choice between scrolling and
        // squeezing that this test is about.
        c.view->setGeometry(0, 0, 360, 180);
        c.view->show();
        QApplication::processEvents();
        // Every text has the height its lines need, and nothing overlaps.
        QList<QWidget*> parts;
        // Only the visible leaf parts are collected. Layout containers and the scroll area
        // surround their children, so including them would make the overlap check fail on every
        // correct layout.
        for (auto* child : c.view->findChildren<QWidget*>())
            if (child->isVisible() && (qobject_cast<KitText*>(child) || qobject_cast<KitButton*>(child) ||
                                       qobject_cast<DeckCoverStack*>(child) || qobject_cast<KitIcon*>(child)))
                parts.append(child);
        // Guards the loops below: with no parts, or just one, they would pass without having
        // compared anything.
        ASSERT_GE(parts.size(), 3);
        std::vector<QRect> rects;
        for (QWidget* part : parts) {
            // A squeezed text is found by asking how tall it must be at the width it really got.
            // Wrapping depends on that width, so a fixed expected height would not do.
            if (auto* text = qobject_cast<KitText*>(part))
                EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
            // The parts have different parents, so their own positions can't be compared. Each is
            // mapped to the view first.
            rects.push_back(QRect(part->mapTo(c.view, QPoint(0, 0)), part->size()));
        }
        // Starting j at i + 1 takes each pair once and never compares a part with itself.
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                EXPECT_FALSE(rects[i].intersects(rects[j])) << i << " and " << j;
        delete c.view;
    }
}

// Screens centre a state view at its own size: it asks for the room its
// whole column needs, so a roomy window shows it without a scroll bar and
// with its short title on one line.
TEST_F(StateViewsTest, aCentredStateViewGetsTheRoomOfItsWholeColumn)
{
    window()->resize(1280, 760);
    struct Case {
        const char* name;
        QWidget* view;
    };
    const std::vector<Case> cases = {
        {"empty", new EmptyStateView(KitIcons::add, nullptr, QStringLiteral("This idea no longer exists"),
                                     QStringLiteral("It may have been deleted."), QStringLiteral("BACK TO IDEAS"),
                                     [] {})},
        {"error", new ErrorStateView(QStringLiteral("Could not load this idea"),
                                     QStringLiteral("IoError: the session store could not be opened because the "
                                                    "file is locked by another program, so nothing was loaded."),
                                     [] {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The view is wrapped so that it is given its own size instead of being stretched, which
        // puts its size hint to the test.
        auto* box = show(centred(c.view));
        QApplication::processEvents();
        auto* scroll = c.view->findChild<QScrollArea*>(QStringLiteral("state_scroll"));
        ASSERT_NE(scroll, nullptr);
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        // A maximum of 0 means there is nothing to scroll. It is checked besides visibility, since
        // a bar can be hidden while its content still overflows.
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
        for (KitText* text : c.view->findChildren<KitText*>())
            EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
        // The title's key is the view's own object name with _title added, so one lookup serves
        // both kinds of view.
        auto* title = c.view->findChild<KitText*>(c.view->objectName() + QStringLiteral("_title"));
        ASSERT_NE(title, nullptr);
        // A size hint that is too narrow would wrap the title onto a second line even though the
        // window has plenty of room.
        EXPECT_EQ(title->lineCountFor(title->width()), 1) << title->text().toStdString();
        delete box;
    }
}

TEST_F(StateViewsTest, emptyViewShowsItsButtonOnlyWithBothLabelAndAction)
{
    struct Case {
        bool label;
        bool action;
        bool button;
    };
    // All four combinations are tried, and only label and action together give a button. A label
    // alone would do nothing when pressed, and an action alone would have no words.
    for (const Case& c : std::vector<Case>{{false, false, false}, {true, false, false}, {false, true, false},
                                           {true, true, true}}) {
        int pressed = 0;
        // A missing label is an empty optional and a missing action an empty std::function. The
        // view has to test the latter before use, as calling an empty one throws.
        auto* view = show(new EmptyStateView(
            KitIcons::add, nullptr, QStringLiteral("No ideas yet"), QStringLiteral("Play a session"),
            c.label ? std::optional<QString>(QStringLiteral("START")) : std::nullopt,
            c.action ? std::function<void()>([&pressed] { ++pressed; }) : std::function<void()>()));
        EXPECT_EQ(view->actionButton() != nullptr, c.button) << c.label << c.action;
        if (view->actionButton()) {
            EXPECT_EQ(view->actionButton()->variant(), ButtonVariant::outlined);
            view->actionButton()->click();
            EXPECT_EQ(pressed, 1);
        }
        // The action holds a reference to this pass's counter, so the view is removed before the
        // counter goes out of scope.
        delete view;
    }
}

TEST_F(StateViewsTest, emptyViewWithAnIllustrationShowsNoIcon)
{
    auto* stack = new DeckCoverStack({DeckId::see, DeckId::imagine, DeckId::think}, 64);
    auto* view = show(new EmptyStateView(KitIcons::add, stack, QStringLiteral("Nothing here")));
    // An illustration takes the icon's place even though an icon was passed. The body is optional
    // too and has no label when left out.
    EXPECT_EQ(view->iconView(), nullptr);
    EXPECT_EQ(view->illustration(), stack);
    EXPECT_EQ(view->bodyLabel(), nullptr);
    auto* plain = show(new EmptyStateView(KitIcons::add, nullptr, QStringLiteral("Nothing here")));
    ASSERT_NE(plain->iconView(), nullptr);
    EXPECT_EQ(plain->iconView()->iconSize(), 44);
}

TEST_F(StateViewsTest, sectionLabelAndHeaderShowTheirTitleUpperCased)
{
    EXPECT_EQ(SectionLabel(QStringLiteral("Next action")).shownText(), QStringLiteral("NEXT ACTION"));
    EXPECT_EQ(SectionHeader(QStringLiteral("My ideas")).shownTitle(), QStringLiteral("MY IDEAS"));
}

// Letter spacing is for Latin capitals; Thai marks stacked on spaced-out
// letters fall apart.
TEST_F(StateViewsTest, sectionCaptionsSpaceLatinCapitalsButNotThai)
{
    struct Case {
        QString text;
        bool spaced;
    };
    // The third text decides the rule: it begins with Latin capitals, yet the Thai after them
    // turns spacing off for the whole label and not just for the Thai part.
    for (const Case& c : std::vector<Case>{{QStringLiteral("Next action"), true},
                                           {QStringLiteral("คุณภาพการคิด"), false},
                                           {QStringLiteral("SEE ที่มีตัวเลข"), false}}) {
        SectionLabel label(c.text);
        auto* text = label.findChild<KitText*>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->style().letterSpacing > 0, c.spaced) << c.text.toStdString();
    }
    // The rule belongs to the theme's styles, for any view that sets text.
    const TextStyle caption = AppTextStyles::sectionLabel(TextTheme::base());
    // The same caption style is passed in both times. Only the text differs, and the spacing comes
    // out as 1.5 or 0.
    EXPECT_EQ(AppTextStyles::forText(caption, QStringLiteral("CALIBRATION")).letterSpacing, 1.5);
    EXPECT_EQ(AppTextStyles::forText(caption, QStringLiteral("บอกว่ามั่นใจ")).letterSpacing, 0);
}

TEST_F(StateViewsTest, sectionHeaderShowsNoButtonWithoutALabelEvenWithAnAction)
{
    int actions = 0;
    // An action without a label gives no button, so nothing can reach the callback. The final
    // count of 1 therefore comes from the second header's click alone.
    SectionHeader bare(QStringLiteral("My ideas"), std::nullopt, [&] { ++actions; });
    EXPECT_EQ(bare.actionButton(), nullptr);
    SectionHeader full(QStringLiteral("My ideas"), QStringLiteral("See all"), [&] { ++actions; });
    ASSERT_NE(full.actionButton(), nullptr);
    // The header adds a space and a single right-pointing angle mark to the label it was given, so
    // tests and lookups must expect the longer text.
    EXPECT_EQ(full.actionButton()->label(), QStringLiteral("See all \u203A"));
    EXPECT_EQ(full.actionButton()->variant(), ButtonVariant::text);
    full.actionButton()->click();
    EXPECT_EQ(actions, 1);
}

TEST_F(StateViewsTest, principleNoteKeepsItsTextWhole)
{
    const QString text = QStringLiteral("ความมั่นใจฝึกได้ก็ต่อเมื่อได้เห็นผลจริงเทียบกับที่เคยพูดไว้ (calibration)");
    PrincipleNote note(text);
    EXPECT_EQ(note.text(), text);
    EXPECT_EQ(note.label()->maxLines(), 0);
}

} // namespace
} // namespace qm::test
