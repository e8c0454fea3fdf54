/*
 * Supplies the gallery's pages as data that the renderer walks through. kitPages() assembles the
 * list once: the onboarding pages, the sampler pages defined here, the overlay pages, then those
 * handed over by controlStatesPage() and soloViewPages(). A page's build function only creates
 * widgets; its optional ready function runs after the window is shown, because overlays, page
 * jumps and key presses need a live view. The overlay pages share one backdrop, and their ready
 * functions first switch on the static Motion::reducedOverride, which render() in main.cpp
 * switches off again before it builds the next page.
 */
#include "control_states_page.h"
#include "kit_pages.h"
#include "solo_view_pages.h"

#include "core/motion/motion.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/app_card.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/confirm_destructive.h"
#include "core/widgets/date_picker.h"
#include "core/widgets/deck_cover_stack.h"
#include "core/widgets/hero_illustration.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/page_view.h"
#include "core/widgets/press_scale.h"
#include "core/widgets/progress.h"
#include "core/widgets/section_views.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/state_views.h"
#include "core/widgets/text_views.h"
#include "domain/models/solo_mode.h"
#include "features/home/widgets/daily_hero_card.h"
#include "features/home/widgets/home_card.h"
#include "features/home/widgets/stat_tile.h"
#include "features/onboarding/onboarding_screen.h"
#include "features/onboarding/option_row.h"
#include "features/onboarding/question_slide.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace qm::gallery {

namespace {

using namespace std::chrono_literals;

// A page with the app bar over a step column.
PageScaffold* scaffold(const QString& title, StepColumn** column)
{
    auto* page = new PageScaffold(title, PageScaffold::Leading::back);
    page->addAction(new IconButton(KitIcons::moreVert, QStringLiteral("More"), [] {}));
    *column = new StepColumn();
    // The column becomes the body while it is still empty. The caller receives the same pointer
    // through the out parameter and fills it after this returns, so both must refer to one object.
    page->setBody(*column);
    return page;
}

// Bundles loose controls into one widget, so that a step column can take them as a single step.
// FlowLayout receives the spacing for both of its spacing arguments: a call with 12 passes 12 and
// 12 instead of the usual 8 and 8.
QWidget* row(std::vector<QWidget*> items, int spacing = 8)
{
    auto* line = new QWidget();
    auto* layout = new FlowLayout(line, spacing, spacing);
    for (QWidget* item : items)
        layout->addWidget(item);
    return line;
}

// Needs nothing from the container, as its content is constant. plainPage() reuses it as the
// backdrop of the overlay pages, so a change here also alters the images of kit-sheet, kit-dialog,
// kit-date-picker and kit-snack-bar.
QWidget* cardsPage(qm::ProviderContainer&)
{
    StepColumn* column = nullptr;
    PageScaffold* page = scaffold(QStringLiteral("Cards"), &column);
    column->addWidget(new DailyHeroCard(DeckId::think, QStringLiteral("TUESDAY"), [] {}));
    column->addSpacing(16);
    column->addWidget(new SectionHeader(QStringLiteral("Continue"), QStringLiteral("See all"), [] {}));
    column->addWidget(new HomeCard(AppIcons::cardStack,
                                   QStringLiteral("How might we cut the approval chain for purchase orders?"),
                                   QStringLiteral("Guided Sprint \u00B7 card 3 of 7 \u00B7 Yesterday"), [] {}));
    column->addSpacing(12);
    std::vector<QWidget*> tiles;
    // The three lists are read in parallel by index, so they must keep the same order and at least
    // as many entries as the loop below has rounds. Index 0 gives "68%", "Concrete answers" and
    // the visibility icon; indexes 1 and 2 get the timer icon.
    const QStringList values{QStringLiteral("68%"), QStringLiteral("+12"), QStringLiteral("1,234,567")};
    const QStringList labels{QStringLiteral("Concrete answers"), QStringLiteral("Calibration"), QStringLiteral("Retests")};
    const QStringList keys{QStringLiteral("stat_see_concrete"), QStringLiteral("stat_calibration"),
                           QStringLiteral("stat_retests")};
    for (int i = 0; i < 3; ++i) {
        auto* tile = new StatTile(values[i], labels[i], i == 0 ? AppIcons::visibility : KitIcons::timer);
        tile->setObjectName(keys[i]);
        tiles.push_back(tile);
    }
    auto* stats = new QWidget();
    auto* statsRow = new QHBoxLayout(stats);
    statsRow->setContentsMargins(0, 0, 0, 0);
    statsRow->setSpacing(12);
    // An equal stretch of 1 lets the tiles share the row's width evenly, however different their
    // texts are in length: "1,234,567" should not squeeze "+12".
    for (QWidget* tile : tiles)
        statsRow->addWidget(tile, 1);
    column->addWidget(stats);
    column->addSpacing(16);
    column->addWidget(new SectionLabel(QStringLiteral("Deck covers")));
    auto* covers = new QWidget();
    auto* coversRow = new QHBoxLayout(covers);
    coversRow->addWidget(new DeckCoverStack({DeckId::prove}, 60));
    coversRow->addWidget(new DeckCoverStack({DeckId::see, DeckId::imagine, DeckId::think}, 64));
    coversRow->addWidget(
        new DeckCoverStack({DeckId::see, DeckId::think, DeckId::imagine, DeckId::build, DeckId::prove}, 76));
    // Takes up the width left over, so the stacks stay together at the leading edge instead of
    // being spread across the row.
    coversRow->addStretch(1);
    column->addWidget(covers);
    column->addSpacing(12);
    auto* heroes = new QWidget();
    auto* heroRow = new QHBoxLayout(heroes);
    heroRow->setContentsMargins(0, 0, 0, 0);
    heroRow->addWidget(new HeroIllustration(HeroIllustration::kTeam,
                                            new DeckCoverStack({DeckId::see, DeckId::think, DeckId::build}, 64)));
    heroRow->addWidget(new HeroIllustration(QStringLiteral("animations/missing.json"),
                                            new DeckCoverStack({DeckId::build}, 64)));
    column->addWidget(heroes);
    column->addSpacing(12);
    column->addWidget(new AppCard(new KitText(QStringLiteral("A raised card with 20 px inside, tappable."),
                                              TextRoles::bodyMedium()),
                                  AppCard::insetsAll(20), true, [] {}));
    // Absorbs the spare height of a tall window. Without it the layout could spread that height
    // among the steps above and pull them apart.
    column->addStretch(1);
    return page;
}

QWidget* controlsPage(qm::ProviderContainer&)
{
    StepColumn* column = nullptr;
    PageScaffold* page = scaffold(QStringLiteral("Controls"), &column);
    column->addWidget(new SectionLabel(QStringLiteral("Buttons")));
    column->addWidget(filledButton(QStringLiteral("START THINKING"), [] {}));
    column->addSpacing(8);
    auto* busy = new BusyButton(QStringLiteral("SAVE"), ButtonVariant::filled, [] {});
    // The busy state is set before the window is shown, so the first picture already has it and no
    // click is needed.
    busy->setBusy(true);
    column->addWidget(busy);
    column->addSpacing(8);
    auto* quiet = outlinedButton(QStringLiteral("LATER"), [] {});
    // Share gets a handler that does nothing, while Close gets an empty one, so the row shows an
    // icon button with an action beside one that has none.
    column->addWidget(row({quiet, textButton(QStringLiteral("Skip"), [] {}),
                           new IconButton(KitIcons::share, QStringLiteral("Share"), [] {}),
                           new IconButton(AppIcons::close, QStringLiteral("Close"), {})}));
    column->addSpacing(16);
    column->addWidget(new SectionLabel(QStringLiteral("Chips and pills")));
    auto* quick = ChoiceChip::forValue(QStringLiteral("mode_"), SoloMode::quickFlip, QStringLiteral("Quick Flip"), true,
                                       [](bool) {});
    auto* deep = ChoiceChip::forValue(QStringLiteral("mode_"), SoloMode::deepSession, QStringLiteral("Deep Session"),
                                      false, [](bool) {});
    column->addWidget(row({quick, deep, new ActionChip(QStringLiteral("Add idea"), [] {}, KitIcons::add),
                           new InputChip(QStringLiteral("Finance"), [] {}),
                           new Pill(QStringLiteral("BUILD"), ColorRoles::fixed(QColor(0x16, 0xA3, 0x4A)),
                                    AppIcons::rocketLaunch)}));
    column->addSpacing(8);
    column->addWidget(new SegmentedButton(QStringLiteral("Fact"), QStringLiteral("Assumption"), 0, [](int) {}));
    column->addSpacing(16);
    column->addWidget(new SectionLabel(QStringLiteral("Progress")));
    auto* strip = new SegmentStrip(7, 3);
    strip->setCurrent(3);
    column->addWidget(strip);
    column->addSpacing(12);
    column->addWidget(new LinearProgressBar(0.6, 6));
    column->addSpacing(12);
    column->addWidget(row({new Spinner(24), new CountdownPill(95), new CountdownPill(8)}, 12));
    column->addSpacing(16);
    column->addWidget(new SectionLabel(QStringLiteral("Inputs")));
    auto* field = new GrowingTextField(3, 6);
    field->setPlaceholderText(QStringLiteral("What did you notice?"));
    field->setText(QStringLiteral("ทุกสัปดาห์ทีมต้องรวมรายงานจากห้าแผนก\nใช้เวลาประมาณสามชั่วโมง"));
    column->addWidget(field);
    column->addSpacing(8);
    auto* line = new LineField(QStringLiteral("Metric"));
    // The call takes only a flag, so it can mark the field but not say why. The message comes from
    // the separate ValidationLine below, and the two have to be set together to show a complete
    // error.
    setFieldError(line, true);
    column->addWidget(line);
    auto* validation = new ValidationLine();
    validation->setMessage(QStringLiteral("ใส่ตัวเลขหรือเกณฑ์ที่วัดได้"));
    validation->setContentsMargins(4, 6, 0, 0);
    column->addWidget(validation);
    column->addSpacing(8);
    column->addWidget(new PercentSlider());
    column->addSpacing(8);
    // The range is given as a function, not as a value, so the field can ask for it when it needs
    // it. Its dates are constants: the chosen day, 17 March 2025, lies eight days after the
    // earliest one, and the picture does not depend on the day of the run.
    auto* date = new DateField(QStringLiteral("Pick a due date"),
                               [] { return DateField::Range{QDate(2025, 3, 9), QDate(2025, 3, 17), QDate(2026, 3, 10), {}}; });
    date->setDate(QDate(2025, 3, 17));
    column->addWidget(date);
    column->addSpacing(16);
    column->addWidget(new SectionLabel(QStringLiteral("Text")));
    auto* elided = new KitText(QStringLiteral("A long sentence that is cut after two lines so that a row of cards keeps "
                                              "its height whatever the user typed into the field above it."),
                               TextRoles::bodyMedium());
    elided->setMaxLines(2);
    column->addWidget(elided);
    column->addStretch(1);
    return page;
}

// Uses a bare widget without the app bar. The error and the empty view both have stretch 1 and so
// split the height evenly as far as their minimum sizes allow; the note has no stretch and takes
// just what it needs at the bottom.
QWidget* statesPage(qm::ProviderContainer&)
{
    auto* page = new QWidget();
    auto* grid = new QVBoxLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new ErrorStateView(QStringLiteral("Could not load your ideas"),
                                       QStringLiteral("IoError: the session store could not be opened because the "
                                                      "file is locked by another process. Close the other window and "
                                                      "try again; if this keeps happening, restart the app."),
                                       [] {}),
                    1);
    auto* empty = new EmptyStateView(KitIcons::add,
                                     new DeckCoverStack({DeckId::see, DeckId::imagine, DeckId::think}, 64),
                                     QStringLiteral("No ideas yet"),
                                     QStringLiteral("Play a session and the ideas you keep land here."),
                                     QStringLiteral("START A SESSION"), [] {});
    grid->addWidget(empty, 1);
    auto* notes = new QWidget();
    auto* notesColumn = new QVBoxLayout(notes);
    notesColumn->setContentsMargins(24, 0, 24, 24);
    notesColumn->addWidget(new PrincipleNote(
        QStringLiteral("ความมั่นใจฝึกได้ก็ต่อเมื่อได้เห็นผลจริงเทียบกับที่เคยพูดไว้ (calibration)")));
    grid->addWidget(notes);
    return page;
}

// Gives the overlay pages some real content to lie over. The ready functions listed with it
// receive the widget returned here.
QWidget* plainPage(qm::ProviderContainer& container)
{
    return cardsPage(container);
}

void openSheet(QWidget* page)
{
    // Must come before the sheet opens, so that the sheet is created with reduced motion in force.
    // The flag is static and outlives this call; it stays on until render() clears it for the next
    // picture.
    Motion::reducedOverride = true;
    // The builder captures nothing, so it does not depend on this function's locals, whenever the
    // sheet calls it.
    showModalBottomSheet(page, [](BottomSheetRoute&) -> QWidget* {
        auto* content = new QWidget();
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(24, 0, 24, 24);
        column->addWidget(new KitText(QStringLiteral("How did the experiment go?"), TextRoles::titleLarge()));
        column->addSpacing(12);
        column->addWidget(row({new ChoiceChip(QStringLiteral("Worked"), true, [](bool) {}),
                               new ChoiceChip(QStringLiteral("Did not work"), false, [](bool) {}),
                               new ChoiceChip(QStringLiteral("Unclear"), false, [](bool) {})}));
        column->addSpacing(12);
        auto* field = new GrowingTextField(2, 5);
        field->setPlaceholderText(QStringLiteral("What happened?"));
        column->addWidget(field);
        column->addSpacing(16);
        column->addWidget(filledButton(QStringLiteral("SAVE"), [] {}));
        return content;
    });
}

void openConfirm(QWidget* page)
{
    Motion::reducedOverride = true;
    // The snack bar is requested before the dialog, so the page holds both and the picture can
    // show how they stack. The dialog's answer is not used.
    showSnackBar(page, QStringLiteral("Invite link copied"));
    confirmDestructive(page, QStringLiteral("Leave this room?"),
                       QStringLiteral("The others keep playing. You can join again with the code."),
                       QStringLiteral("LEAVE"), QStringLiteral("STAY"));
}

void openDatePicker(QWidget* page)
{
    Motion::reducedOverride = true;
    // All four dates are passed as constants, with none taken from the clock. The first three
    // equal those in the DateField range on the controls page, so the two stay comparable if they
    // are changed together.
    showDatePickerDialog(page, QDate(2025, 3, 9), QDate(2025, 3, 17), QDate(2026, 3, 10), QDate(2025, 3, 10));
}

void openSnackBar(QWidget* page)
{
    Motion::reducedOverride = true;
    // The overload with a spec is needed here because the bar carries an action; openConfirm()
    // uses the one that takes only a text.
    SnackBarSpec spec;
    spec.text = QStringLiteral("แชร์ไม่ได้ — คัดลอกเป็น Markdown แล้ว");
    spec.actionLabel = QStringLiteral("UNDO");
    spec.onAction = [] {};
    showSnackBar(page, spec);
}

// Describes one onboarding page, optionally with an answer picked. The index counts from zero but
// the name from one: index 1 gives "onboarding-2", and with a friction value
// "onboarding-2-chosen", so the two pictures do not overwrite each other.
KitPage onboardingPage(int index, std::optional<int> friction = std::nullopt)
{
    QString name = QStringLiteral("onboarding-%1").arg(index + 1);
    if (friction)
        name += QStringLiteral("-chosen");
    // Both lambdas are kept in the static page list long after this function has returned, so
    // index and friction are captured by value.
    return KitPage{name,
                   [](qm::ProviderContainer& container) -> QWidget* { return new OnboardingScreen(container); },
                   [index, friction](QWidget* view) {
                       // The cast is unchecked and holds only because the build function of this
                       // same page returns an OnboardingScreen. Change the two together.
                       auto* screen = static_cast<OnboardingScreen*>(view);
                       screen->pager()->jumpToPage(index);
                       // Tests whether a value is present, not whether it is non-zero, so option 0
                       // could be picked too.
                       if (friction) {
                           // As the keyboard's press on the option would.
                           QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
                           // sendEvent delivers at once and does not take ownership, which is why
                           // the event may live on the stack; postEvent would need one on the
                           // heap.
                           QApplication::sendEvent(screen->questionSlide()->option(*friction)->pressScale(), &space);
                       }
                   }};
}

} // namespace

const std::vector<KitPage>& kitPages()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order here is the order of rendering. A name is both the command-line argument
    // that selects a page and the start of its file name, so it must be unique.
    static const std::vector<KitPage> pages = [] {
        std::vector<KitPage> list;
        for (int i = 0; i < OnboardingScreen::kPages; ++i)
            list.push_back(onboardingPage(i));
        list.push_back(onboardingPage(1, 1));
        // An empty ready function is allowed: render() tests it before calling.
        list.push_back(KitPage{QStringLiteral("kit-cards"), cardsPage, {}});
        list.push_back(KitPage{QStringLiteral("kit-controls"), controlsPage, {}});
        list.push_back(KitPage{QStringLiteral("kit-states"), statesPage, {}});
        list.push_back(KitPage{QStringLiteral("kit-sheet"), plainPage, openSheet});
        list.push_back(KitPage{QStringLiteral("kit-dialog"), plainPage, openConfirm});
        list.push_back(KitPage{QStringLiteral("kit-date-picker"), plainPage, openDatePicker});
        list.push_back(KitPage{QStringLiteral("kit-snack-bar"), plainPage, openSnackBar});
        list.push_back(controlStatesPage());
        // The temporary vector lives until the loop ends, and the non-const reference allows its
        // pages to be moved out instead of copied.
        for (KitPage& page : soloViewPages())
            list.push_back(std::move(page));
        return list;
    }();
    return pages;
}

} // namespace qm::gallery
