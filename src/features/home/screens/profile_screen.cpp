/*
 * Shows the player's identity, thinking quality, calibration and settings in one scrolling page.
 * The screen's own render() watches only the thinking stats and swaps the body inside m_host,
 * while the page frame around it stays. The identity, calibration and settings parts are
 * HomeSections whose builders watch their own providers, so a changed setting or account does not
 * need the whole page rebuilt. Settings are written through the settings notifier in small
 * coroutines, and the switches get their state from the provider when the section is built again.
 */
#include "features/home/screens/profile_screen.h"

#include "core/services/failure_texts.h"
#include "core/widgets/divider.h"
#include "core/motion/reveal_in.h"
#include "core/routing/app_navigation.h"
#include "core/services/settings_providers.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/progress.h"
#include "core/widgets/section_views.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/state_views.h"
#include "data/providers/remote_data_providers.h"
#include "features/home/data/home_providers.h"
#include "features/home/screens/home_labels.h"
#include "features/home/screens/home_page.h"
#include "features/home/screens/home_screen.h"
#include "qm/errors.h"

#include <QCoroTask>
#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

namespace {

constexpr AppIcon kEditNote{0xe745};
constexpr AppIcon kVibration{0xe62d};
constexpr AppIcon kMotionOff{0xe9c0}; // motion_photos_off

// The 56-pixel initial circle.
class Avatar : public QWidget {
public:
    // The letter is a child label centred by the layout; the circle behind it is painted by this
    // widget itself.
    explicit Avatar(const QString& letter) : m_letter(letter)
    {
        setObjectName(QStringLiteral("profile_avatar"));
        setFixedSize(56, 56);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* text = new KitText(letter, TextRoles::titleLarge());
        text->setObjectName(QStringLiteral("profile_initial"));
        text->setAlignment(Qt::AlignCenter);
        text->setSingleLine(true);
        layout->addWidget(text, 0, Qt::AlignCenter);
    }

protected:
    // Qt paints a widget before its children, so the circle lies beneath the letter. The colour is
    // taken from the palette at each paint, so a repaint after a theme change picks up the new
    // one.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PaletteContext::palette(this).surfaceAlt);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QString m_letter;
};

// A settings row: a glyph, the title above the optional subtitle, and a
// trailing control. A press anywhere on the row runs onTap.
class SettingsRow : public QWidget {
public:
    // Comes in two forms. With a trailing control, that control takes the keyboard focus and the
    // accessible name; with null, the row itself becomes a focusable button. The pointer works on
    // the row in both.
    SettingsRow(AppIcon icon, const QString& title, const QString& subtitle, QWidget* trailing,
                std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(20, 14, 16, 14);
        row->setSpacing(16);
        row->addWidget(new KitIcon(icon, 22, ColorRoles::inkMuted()), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new KitText(title, TextRoles::titleSmall()));
        // An empty subtitle adds no label, so the title stays centred against the glyph and no
        // blank line is kept.
        if (!subtitle.isEmpty())
            texts->addWidget(new KitText(subtitle, TextRoles::bodySmall(), ColorRoles::inkMuted()));
        row->addLayout(texts, 1);
        if (trailing) {
            // The switch is the row's control: it reads as the row.
            row->addWidget(trailing, 0, Qt::AlignVCenter);
            trailing->setAccessibleName(title);
            trailing->setAccessibleDescription(subtitle);
        } else {
            // Only a row without a control becomes a tab stop. Otherwise one setting would take
            // two stops, the row and its switch.
            setFocusPolicy(Qt::StrongFocus);
            FocusRing::attach(this, FocusRing::rounded(0));
            Accessibility::makeSingleNode(this, QAccessible::Button, title);
        }
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Acts on release and only inside the row, so a press can be called off by dragging away
    // before letting go.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool press = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // A row with a trailing control keeps QWidget's default of no focus. Its switch passes
        // unhandled keys up to the row, and this test keeps such a key from running onTap.
        if (press && m_onTap && focusPolicy() != Qt::NoFocus) {
            event->accept();
            // Repeats are accepted but do nothing, so holding the key runs the action once and the
            // repeats do not travel on to the parent.
            if (!event->isAutoRepeat())
                m_onTap();
            return;
        }
        // The base class ignores keys it has no use for, which lets them reach the parent, for
        // example for scrolling or shortcuts.
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

// Filled by position in qualityCard, in the order value, detail, icon, label. Value, detail and
// label are all strings, so swapping them still compiles and shows up only on screen.
struct QualityRowData {
    QString value;
    QString detail;
    AppIcon icon;
    QString label;
};

// The key names the row alone. The labels inside carry the same object names in every row, so a
// lookup has to find the row first and then its value or detail.
QWidget* qualityRow(const char* key, const QualityRowData& data)
{
    auto* row = new QWidget;
    row->setObjectName(QString::fromLatin1(key));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new KitIcon(data.icon, 16, ColorRoles::inkMuted()), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new KitText(data.label, TextRoles::bodyMedium()));
    auto* detail = new KitText(data.detail, TextRoles::bodySmall(), ColorRoles::inkMuted());
    detail->setObjectName(QStringLiteral("quality_detail"));
    texts->addWidget(detail);
    layout->addLayout(texts, 1);
    auto* value = new KitText(data.value, TextRoles::stat());
    value->setObjectName(QStringLiteral("quality_value"));
    value->setSingleLine(true);
    layout->addWidget(value, 0, Qt::AlignVCenter);
    // Joins the separate labels into one node, read as label, value, detail. The visible order
    // differs: there the value stands last, at the right edge.
    Accessibility::makeSingleNode(row, QAccessible::StaticText,
                                  data.label + QStringLiteral(": ") + data.value + QStringLiteral(". ") + data.detail);
    return row;
}

// Each row pairs a ready-made label from the stats with the counts behind it. With seeConcrete 3
// and seeAnswers 5, the first detail reads "3 จาก 5 คำตอบ".
QWidget* qualityCard(const ThinkingStats& stats)
{
    auto* content = new QWidget;
    auto* column = columnOf(content, 12);
    column->addWidget(qualityRow(
        "quality_see", {stats.seeConcreteLabel(),
                        QString::number(stats.seeConcrete) + QStringLiteral(" จาก ") +
                            QString::number(stats.seeAnswers) + QStringLiteral(" คำตอบ"),
                        HomeIcons::place, QStringLiteral("SEE ที่มีตัวเลขหรือวันที่")}));
    column->addWidget(qualityRow("quality_prompts", {stats.promptsReadyLabel(), QStringLiteral("พร้อมลองใช้จริงวันนี้"),
                                                     kEditNote, QStringLiteral("Prompt ที่ไม่มีช่อง [ ] เหลือ")}));
    column->addWidget(qualityRow(
        "quality_calibration", {stats.calibrationLabel(),
                                QString::number(stats.calibrationHits) + QStringLiteral(" จาก ") +
                                    QString::number(stats.calibrationCounted) + QStringLiteral(" check-in"),
                                HomeIcons::trackChanges, QStringLiteral("ความมั่นใจตรงกับผลจริง")}));
    // Skipped retests stay out of the total and are told separately. With 2 held, 3 not skipped
    // and 1 skipped the text is "2 จาก 3 ครั้งที่เขียนใหม่ · ข้ามไป 1 ครั้ง"; with none skipped it
    // ends before the dot.
    QString retests = QString::number(stats.recallHeld) + QStringLiteral(" จาก ") +
                      QString::number(stats.recallNotSkipped) + QStringLiteral(" ครั้งที่เขียนใหม่");
    if (stats.recallSkipped > 0)
        retests += QStringLiteral(" · ข้ามไป ") + QString::number(stats.recallSkipped) + QStringLiteral(" ครั้ง");
    column->addWidget(qualityRow("quality_retests", {stats.retestsHeldLabel(), retests, HomeIcons::replay,
                                                     QStringLiteral("ดึงจากความจำแล้วยืนหรือคมขึ้น")}));
    auto* card = new AppCard(content, AppCard::insetsAll(20));
    card->setObjectName(QStringLiteral("quality_card"));
    return card;
}

// The object names are built from the band's lower bound, so each band in the table needs a
// different one to be found by name.
QWidget* bandRow(const CalibrationBand& band)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("calibration_row_") + QString::number(band.lowerBound()));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* range = new KitText(band.label(), TextRoles::titleLarge());
    // Tabular figures give every digit the same width, so the ranges line up from row to row.
    range->setStyleAdjust([](TextStyle style) {
        style.weight = 700;
        style.tabularFigures = true;
        return style;
    });
    layout->addWidget(range, 3, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    // The dash stands for a band with no decided outcome, where "0 จาก 0" would say nothing.
    QString result = QStringLiteral("—");
    // With 3 worked, 4 decided and 1 unclear the result reads "ได้ผล 3 จาก 4 · ไม่ชัด 1". The
    // unclear count is an addition to a decided result and does not appear beside the dash.
    if (band.decided() != 0) {
        result = QStringLiteral("ได้ผล ") + QString::number(band.worked()) + QStringLiteral(" จาก ") +
                 QString::number(band.decided());
        if (band.unclear() >= 1)
            result += QStringLiteral(" · ไม่ชัด ") + QString::number(band.unclear());
    }
    auto* value = new KitText(result, TextRoles::bodyMedium());
    value->setObjectName(QStringLiteral("calibration_band_") + QString::number(band.lowerBound()));
    right->addWidget(value);
    // The message comments on the result, so it is shown only when there is at least one decided
    // outcome.
    if (band.decided() > 0) {
        auto* message = new KitText(band.message(), TextRoles::bodySmall(), ColorRoles::inkMuted());
        message->setObjectName(QStringLiteral("calibration_message_") + QString::number(band.lowerBound()));
        right->addWidget(message);
    }
    // Stretch 3 for the range and 4 here, with a gap of 12, repeat the column heads in
    // calibrationTable; change them together or the columns no longer line up.
    layout->addLayout(right, 4);
    Accessibility::makeSingleNode(row, QAccessible::StaticText,
                                  QStringLiteral("Confidence ") + band.label() + QStringLiteral(": worked ") +
                                      QString::number(band.worked()) + QStringLiteral(" of ") +
                                      QString::number(band.decided()) + QStringLiteral(". ") + band.message());
    return row;
}

} // namespace

// The host gets its column and its place in the page before renderNow(), because render() puts the
// body into the host. Later renders replace only the host's content, so the app bar and frame are
// laid once.
ProfileScreen::ProfileScreen(qm::ProviderContainer& container, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_host(new QWidget)
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    columnOf(m_host);
    layHomePage(this, container, QStringLiteral("profile_screen"), QStringLiteral("Profile"),
                PageScaffold::Leading::none, m_host);
    m_ref.renderNow();
}

ProfileScreen::~ProfileScreen() = default;

// The stats decide for the whole page: until they arrive, or when they fail, none of the sections
// is made and their providers are not watched from here.
void ProfileScreen::render(qm::WidgetRef& ref)
{
    const auto stats = ref.watch(thinkingStatsProvider);
    QWidget* next = nullptr;
    if (stats.hasError()) {
        // The handler only invalidates the data and draws nothing itself; the page changes when
        // the watched stats do.
        auto* error = new ErrorStateView(QStringLiteral("Could not load your progress"), stats.error(),
                                         [this] { invalidateSessionData(*m_container); });
        error->setObjectName(QStringLiteral("profile_error"));
        next = centred(error);
    } else if (!stats.hasData()) {
        auto* spinner = new Spinner;
        spinner->setObjectName(QStringLiteral("profile_loading"));
        next = centred(spinner);
    } else {
        auto* list = new StepColumn(720, StepColumn::defaultInsets(), 0);
        list->setObjectName(QStringLiteral("profile_list"));
        list->addWidget(new RevealIn(identityHeader()));
        list->addSpacing(24);
        list->addWidget(new SectionHeader(QStringLiteral("คุณภาพการคิด")));
        // Takes the stats already at hand, so this card is redrawn with the page. The sections
        // around it watch for themselves.
        list->addWidget(qualityCard(stats.value()));
        list->addSpacing(24);
        list->addWidget(new SectionHeader(QStringLiteral("Calibration")));
        list->addWidget(calibrationTable());
        list->addSpacing(24);
        list->addWidget(new SectionHeader(QStringLiteral("Settings")));
        list->addWidget(settingsCard());
        list->addSpacing(24);
        auto* footer = new KitText(QStringLiteral("QUILLMERE · solo"), TextRoles::labelSmall(), ColorRoles::inkMuted());
        footer->setObjectName(QStringLiteral("profile_footer"));
        footer->setAlignment(Qt::AlignHCenter);
        list->addWidget(footer);
        // Keeps the content at the top when the window is taller than the list.
        list->addStretch(1);
        next = list;
    }
    // Shared end of all the branches: the finished body replaces the old one in a single step.
    m_body = next;
    replaceChild(m_host, m_body);
}

// The builder captures nothing and works only from the ref and context it is given, so it does not
// depend on this screen when the account changes.
QWidget* ProfileScreen::identityHeader()
{
    return new HomeSection(
        *m_container, QStringLiteral("profile_identity"), [](qm::WidgetRef& ref, QWidget* context) -> QWidget* {
            const auto value = ref.watch(currentUserProvider);
            // Loading, failed and signed out all read as nobody.
            std::optional<AuthUser> user;
            // The pointer tells whether a value has arrived, the optional behind it whether
            // someone is signed in. Only when both hold is there a user.
            if (const std::optional<AuthUser>* found = value.valueOrNull())
                user = *found;
            // No user and a guest account count alike. The first test also guards the second,
            // since an empty optional must not be read.
            const bool guest = !user || user->isGuest();
            const QString label = user ? user->label() : QString();
            auto* content = new QWidget;
            auto* row = new QHBoxLayout(content);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(16);
            // Works on graphemes and not on single QChars, so a letter with a combining mark or
            // one outside the basic plane is not cut in half. A guest account still shows its own
            // letter; the question mark is for no user at all.
            row->addWidget(new Avatar(user ? leadingGraphemes(label, 1).toUpper() : QStringLiteral("?")), 0, Qt::AlignVCenter);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            auto* name = new KitText(user ? label : QStringLiteral("Guest"), TextRoles::titleMedium());
            name->setObjectName(QStringLiteral("profile_name"));
            texts->addWidget(name);
            // The guest test has to come first: with no user guest is true, so the next branch can
            // read user. An account whose email is missing or only spaces keeps "Signed in".
            QString line = QStringLiteral("Signed in");
            if (guest)
                line = QStringLiteral("Guest · solo play");
            else if (user->email() && !user->email()->trimmed().isEmpty())
                line = *user->email();
            auto* sub = new KitText(line, TextRoles::bodySmall(), ColorRoles::inkMuted());
            sub->setObjectName(QStringLiteral("profile_account"));
            sub->setSingleLine(true);
            texts->addWidget(sub);
            row->addLayout(texts, 1);
            if (guest) {
                // The button's handler may run after the section has gone; the guard then reads
                // null and nothing is opened.
                QPointer<QWidget> guard(context);
                auto* signIn = textButton(QStringLiteral("Sign in"), [guard] {
                    if (guard)
                        AppNavigation::pushSignIn(guard);
                });
                signIn->setObjectName(QStringLiteral("profile_sign_in"));
                row->addWidget(signIn, 0, Qt::AlignVCenter);
            }
            return new AppCard(content, AppCard::insetsAll(20), true);
        });
}

// Has its own watch on the bands, so calibration can arrive or change later than the rest of the
// page.
QWidget* ProfileScreen::calibrationTable()
{
    return new HomeSection(
        *m_container, QStringLiteral("profile_calibration"), [](qm::WidgetRef& ref, QWidget*) -> QWidget* {
            const auto value = ref.watch(calibrationBandsProvider);
            // Loading and failure look the same here: a blank card of fixed height holds the
            // place, and the sections above and below stay usable.
            if (!value.hasData() || value.hasError()) {
                auto* blank = new AppCard(new QWidget, AppCard::insetsAll(0));
                blank->setObjectName(QStringLiteral("calibration_placeholder"));
                blank->setFixedHeight(44);
                return blank;
            }
            // Read only while the card is built. No handler keeps it, so the reference need not
            // outlast this call.
            const QList<CalibrationBand>& bands = value.value();
            auto* content = new QWidget;
            auto* column = columnOf(content, 0);
            auto* headline = new KitText(calibrationHeadline(bands), TextRoles::titleSmall());
            headline->setObjectName(QStringLiteral("calibration_headline"));
            column->addWidget(headline);
            column->addSpacing(8);
            column->addWidget(new PrincipleNote(
                QStringLiteral("ความมั่นใจฝึกได้ก็ต่อเมื่อได้เห็นผลจริงเทียบกับที่เคยพูดไว้ (calibration)")));
            column->addSpacing(16);
            auto* heads = new QHBoxLayout;
            heads->setSpacing(12);
            // The stretches 3 and 4 and the spacing of 12 are those of bandRow, which puts each
            // head above its column.
            heads->addWidget(new KitText(QStringLiteral("บอกว่ามั่นใจ"), TextRoles::sectionLabel(), ColorRoles::inkMuted()), 3);
            heads->addWidget(new KitText(QStringLiteral("ผลจริง"), TextRoles::sectionLabel(), ColorRoles::inkMuted()), 4);
            column->addLayout(heads);
            column->addSpacing(8);
            column->addWidget(new Divider);
            column->addSpacing(12);
            for (int i = 0; i < bands.size(); ++i) {
                // The gap goes before each row but the first, so five bands get four gaps and none
                // trails at the bottom of the card.
                if (i > 0)
                    column->addSpacing(8);
                column->addWidget(bandRow(bands.at(i)));
            }
            auto* card = new AppCard(content, AppCard::insetsAll(20));
            card->setObjectName(QStringLiteral("calibration_table"));
            return card;
        });
}

QWidget* ProfileScreen::settingsCard()
{
    // The builder captures the container and not this, so saves that are still running do not
    // reach back into the screen. The container itself is held by a plain pointer and has to
    // outlive them.
    ProviderContainer* container = m_container;
    return new HomeSection(
        *m_container, QStringLiteral("profile_settings"), [container](qm::WidgetRef& ref, QWidget* context) -> QWidget* {
            // The switches are drawn from this value on each build. Watching it means that a saved
            // change rebuilds the section, so no handler has to move a switch itself.
            const AppSettings settings = ref.watch(appSettingsProvider);
            QPointer<QWidget> guard(context);

            // Copyable on purpose: one copy goes to the switch, another into the row's tap
            // handler. The inner lambda captures nothing and gets all it needs as parameters,
            // which the coroutine frame keeps across the awaits.
            const auto setHaptics = [container, guard](bool on) {
                [](qm::ProviderContainer* c, QPointer<QWidget> guard, bool on) -> QCoro::Task<> {
                    try {
                        co_await c->notifier(appSettingsProvider).setHapticsEnabled(on);
                        // The save is already done at this point. If the section has gone
                        // meanwhile, there is nobody left to give feedback to.
                        if (!guard)
                            co_return;
                        // Turning feedback on gives a taste of it.
                        if (on)
                            co_await c->read(hapticServiceProvider)->submit();
                    } catch (...) {
                        // The exception must end here, since nobody awaits the task. The log gets
                        // the details, the user a general message if the section still exists.
                        qDebug().noquote() << "set haptics failed:" << qm::errorText(std::current_exception());
                        if (guard)
                            showSnackBar(guard, FailureTexts::saveFailed());
                    }
                }(container, guard, on);
            };
            // Follows the same pattern as setHaptics, with nothing left to do after the save.
            const auto setReduced = [container, guard](bool on) {
                [](qm::ProviderContainer* c, QPointer<QWidget> guard, bool on) -> QCoro::Task<> {
                    try {
                        co_await c->notifier(appSettingsProvider).setReducedMotion(on);
                    } catch (...) {
                        qDebug().noquote() << "set reduced motion failed:" << qm::errorText(std::current_exception());
                        if (guard)
                            showSnackBar(guard, FailureTexts::saveFailed());
                    }
                }(container, guard, on);
            };
            // Opens onboarding only after the first-launch reset has been carried out, so the
            // route is not entered with the old setting still in force.
            const auto replay = [container, guard] {
                [](qm::ProviderContainer* c, QPointer<QWidget> guard) -> QCoro::Task<> {
                    try {
                        co_await c->notifier(appSettingsProvider).resetFirstLaunch();
                    } catch (...) {
                        qDebug().noquote() << "replay onboarding failed:" << qm::errorText(std::current_exception());
                        if (guard)
                            showSnackBar(guard, FailureTexts::saveFailed());
                        // Leaves before the navigation below: after a failed reset the user stays
                        // on the profile with the message.
                        co_return;
                    }
                    if (guard)
                        AppNavigation::goOnboarding(guard);
                }(container, guard);
            };

            auto* content = new QWidget;
            auto* column = columnOf(content, 0);
            auto* hapticsSwitch = new ToggleSwitch(settings.hapticsEnabled, setHaptics);
            hapticsSwitch->setObjectName(QStringLiteral("profile_haptics"));
            // The row's tap gets no new value from a control, so it inverts the one shown: with
            // haptics on, a tap calls setHaptics(false). The flag is copied at build time, and
            // each rebuild makes a new handler with the current one.
            const bool hapticsOn = settings.hapticsEnabled;
            column->addWidget(new SettingsRow(kVibration, QStringLiteral("Haptics"),
                                              QStringLiteral("Feedback when you flip and submit"), hapticsSwitch,
                                              [setHaptics, hapticsOn] { setHaptics(!hapticsOn); }));
            column->addWidget(new Divider);
            // Built like the haptics row: the switch passes on its new value, while a tap
            // elsewhere on the row sends the opposite of the value drawn.
            auto* motionSwitch = new ToggleSwitch(settings.reducedMotion, setReduced);
            motionSwitch->setObjectName(QStringLiteral("profile_reduce_motion"));
            const bool reducedOn = settings.reducedMotion;
            column->addWidget(new SettingsRow(kMotionOff, QStringLiteral("Reduce motion"),
                                              QStringLiteral("Shorter flips and entrances"), motionSwitch,
                                              [setReduced, reducedOn] { setReduced(!reducedOn); }));
            column->addWidget(new Divider);
            // The null control makes the row itself a button that takes focus and answers to Space
            // and Enter. The empty subtitle leaves the title alone on its line.
            auto* replayRow = new SettingsRow(HomeIcons::replay, QStringLiteral("Replay onboarding"), QString(),
                                              nullptr, replay);
            replayRow->setObjectName(QStringLiteral("profile_replay_onboarding"));
            column->addWidget(replayRow);
            // No insets, so the dividers and the pressable rows reach the card's edges. The rows
            // bring their own margins, 20 on the left and 16 on the right.
            auto* card = new AppCard(content, AppCard::insetsAll(0));
            card->setObjectName(QStringLiteral("settings_card"));
            return card;
        });
}

} // namespace qm
