/*
 * Collects the details of a new team room, sends them, and takes the host to the lobby of the room
 * that comes back. The choices live in plain members of the screen, while the widgets are only
 * pointers that buildForm fills and forgetForm drops, so a form built again shows what was entered
 * before. Every change goes into a member first and then through refreshControls, which brings all
 * controls in line with the members and with isBusy(). create() copies the members before its
 * first wait, so the request does not depend on the screen staying open.
 */
#include "features/multiplayer/screens/create_room_screen.h"
#include "core/widgets/kit_icons.h"

#include "core/motion/reduced_motion_listener.h"
#include "core/routing/app_navigation.h"
#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/progress.h"
#include "core/widgets/section_views.h"
#include "core/widgets/state_views.h"
#include "data/providers/remote_data_providers.h"
#include "data/remote/api_error.h"
#include "features/multiplayer/data/active_room_store.h"
#include "features/multiplayer/model/room_rules.h"
#include "features/multiplayer/widgets/error_note.h"

#include "qm/errors.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

namespace {

// Passed to limitWithNote for the name field, in the same way as RoomRules::kMaxProblem for the
// problem.
constexpr int kMaxName = 48;

// One session type: a radio mark, the label and "<n> cards · <duration>";
// the chosen card has a 2 px ink border.
class SessionTypeCard : public QWidget {
public:
    SessionTypeCard(TeamSessionType type, std::function<void()> onTap) : m_type(type), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("create_type_") + valueName(type));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        auto* row = new QHBoxLayout(this);
        // The left margin of 44 leaves room for the radio mark that paintEvent draws. The ring is
        // centred at 24 with radius 9 and a 2 px pen, so it ends at 34 and leaves 10 px before the
        // text.
        row->setContentsMargins(44, 14, 16, 14);
        auto* texts = new QWidget(this);
        auto* column = columnOf(texts, 2);
        auto* label = new KitText(TeamSessionTypeX::label(type), TextRoles::titleSmall(), ColorRoles::ink(), texts);
        label->setStyleAdjust([](TextStyle s) { return s.withWeight(700).withLetterSpacing(1); });
        column->addWidget(label);
        column->addWidget(new KitText(line(type), TextRoles::bodySmall(), ColorRoles::inkMuted(), texts));
        row->addWidget(texts, 1);
        // The card reads as one radio button with the label, the count and the duration in its
        // name, as the mark itself is only painted and the texts are separate widgets.
        Accessibility::makeSingleNode(this, QAccessible::RadioButton,
                                      TeamSessionTypeX::label(type) + QStringLiteral(". ") +
                                          QString::number(TeamSessionTypeX::cardCount(type)) +
                                          QStringLiteral(" cards. ") + TeamSessionTypeX::durationText(type));
    }

    static QString line(TeamSessionType type)
    {
        return QString::number(TeamSessionTypeX::cardCount(type)) + QStringLiteral(" cards · ") +
               TeamSessionTypeX::durationText(type);
    }

    bool isChosen() const { return m_chosen; }
    // Changes how the card looks and what a screen reader says, but does not call m_onTap. The
    // choice itself is kept by the screen, which sets this on all cards from refreshControls.
    void setChosen(bool chosen)
    {
        m_chosen = chosen;
        Accessibility::setSelected(this, chosen);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette& palette = PaletteContext::palette(this);
        const qreal width = m_chosen ? 2 : 1;
        // A pen is centred on its path, so the box is drawn in by half the pen's width to keep the
        // whole border inside the widget: 1 px for the chosen card's border of 2, and 0.5 px for
        // the border of 1.
        const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        QPainterPath path;
        path.addRoundedRect(box, 16, 16);
        painter.fillPath(path, palette.surface);
        painter.setPen(QPen(m_chosen ? palette.ink : palette.border, width));
        painter.drawPath(path);
        const QPointF centre(24, height() / 2.0);
        const QColor mark = m_chosen ? palette.ink : palette.inkMuted;
        painter.setPen(QPen(mark, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, 9, 9);
        if (m_chosen) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(mark);
            painter.drawEllipse(centre, 5, 5);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The tap counts on release and only inside the card, so a press can be called off by
        // dragging away before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled())
            m_onTap();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && isEnabled()) {
            m_onTap();
            return;
        }
        // Other keys go to the base class, which leaves them unaccepted so that the parent can
        // handle them, Tab and shortcuts included.
        QWidget::keyPressEvent(event);
    }

private:
    TeamSessionType m_type;
    std::function<void()> m_onTap;
    bool m_chosen = false;
};

// The gap of 8 under the text is added only when there is a line. Without one, the section's
// control follows straight after the label.
QWidget* sectionIntro(const QString& label, const std::optional<QString>& line)
{
    auto* box = new QWidget;
    auto* column = columnOf(box, 0);
    column->addWidget(new SectionLabel(label));
    if (line) {
        column->addWidget(new KitText(*line, TextRoles::bodySmall(), ColorRoles::inkMuted()));
        column->addSpacing(8);
    }
    return box;
}

} // namespace

CreateRoomScreen::CreateRoomScreen(qm::ProviderContainer& container, QWidget* parent)
    : RoomFormPage(container, QStringLiteral("create_room_screen"), QStringLiteral("CREATE ROOM"), parent)
{
    // Called here and not left to the base constructor, because the overrides of this class, such
    // as buildForm and formFor, cannot be reached by virtual calls until the base part is
    // finished.
    start();
}

CreateRoomScreen::~CreateRoomScreen() = default;

// Turns the status of a refused request into the sentence shown to the host. 400 and 422 both
// point to the details entered; a status without a case, such as 500, gets the general sentence.
QString CreateRoomScreen::friendlyError(int status)
{
    switch (status) {
    case 400:
    case 422:
        return QStringLiteral("Check the room details and try again.");
    case 401:
        return QStringLiteral("Your session expired. Sign in again to create a room.");
    case 403:
        return QStringLiteral("Guests cannot create rooms. Sign in with your email to host a session.");
    default:
        return QStringLiteral("Could not create the room. Try again.");
    }
}

bool CreateRoomScreen::problemValid() const
{
    // Counts after trimming, so spaces at the ends do not help: "  fix it  " has 6 characters left
    // and fails, while "fix bugs" has exactly 8 and passes. create() trims the same way, so what
    // is checked here is what is sent.
    return m_problem.trimmed().size() >= 8;
}

QString CreateRoomScreen::resolvedName() const
{
    const QString name = m_name.trimmed();
    return name.isEmpty() ? QStringLiteral("Team session") : name;
}

bool CreateRoomScreen::formFor(const std::optional<AuthUser>& user) const
{
    // Only a guest is turned away; anyone else, also nobody yet, gets the form.
    return !(user && user->isGuest());
}

// Drops the pointers without deleting the widgets. Afterwards refreshControls finds nulls and
// empty lists and skips them. The lists must be empty before buildForm runs again, since it
// appends to them and refreshControls reads the type and timer lists by index.
void CreateRoomScreen::forgetForm()
{
    m_problemField = nullptr;
    m_nameField = nullptr;
    m_playerChips.clear();
    m_typeCards.clear();
    m_timerChips.clear();
    m_hint = nullptr;
}

QWidget* CreateRoomScreen::buildTurnedAway()
{
    return signInView(QStringLiteral("create_guest_view"), KitIcons::lock, QStringLiteral("Hosting needs an account"),
                      QStringLiteral("Guests can join a room and play. Sign in with your email to create one."));
}

// Builds the controls from the members, so it serves the first showing and later ones alike. The
// session cards start unchosen and the button's state is not set here; both come from
// refreshControls, which has to run once the form is built.
QWidget* CreateRoomScreen::buildForm()
{
    StepColumn* list = formColumn(QStringLiteral("create_form"), QMarginsF(16, 8, 16, 48));
    QPointer<CreateRoomScreen> self(this);

    list->addWidget(sectionIntro(QStringLiteral("THE PROBLEM"),
                                 QStringLiteral("Bring something real your team is stuck on. The session is only as good "
                                                "as this line.")));
    m_problemField = new GrowingTextField(3, 5);
    m_problemField->setObjectName(QStringLiteral("create_problem_field"));
    m_problemField->setPlaceholderText(QStringLiteral("e.g. Sales spend too long deciding which lead to call first."));
    KitText* problemCut = limitWithNote(m_problemField, RoomRules::kMaxProblem, QStringLiteral("create_problem_cut"));
    // The stored text goes in before the change handler is attached, so that filling the field
    // does not run refreshControls on a form that is only half built. The name field below keeps
    // the same order.
    m_problemField->setText(m_problem);
    m_problemField->setOnChanged([this](const QString& text) {
        m_problem = text;
        refreshControls();
    });
    list->addWidget(m_problemField);
    list->addWidget(problemCut);
    list->addSpacing(20);

    list->addWidget(sectionIntro(QStringLiteral("ROOM NAME"), std::nullopt));
    m_nameField = new LineField(QStringLiteral("Team session"));
    m_nameField->setObjectName(QStringLiteral("create_room_name_field"));
    KitText* nameCut = limitWithNote(m_nameField, kMaxName, QStringLiteral("create_room_name_cut"));
    m_nameField->setText(m_name);
    m_nameField->setOnChanged([this](const QString& text) {
        m_name = text;
        refreshControls();
    });
    list->addWidget(m_nameField);
    list->addWidget(nameCut);
    list->addSpacing(20);

    list->addWidget(sectionIntro(QStringLiteral("MAX PLAYERS"), std::nullopt));
    auto* players = new QWidget;
    players->setObjectName(QStringLiteral("create_max_players"));
    Accessibility::setRole(players, QAccessible::Grouping);
    players->setAccessibleName(QStringLiteral("Max players"));
    auto* playerFlow = new FlowLayout(players, 8, 8);
    for (int n = 2; n <= 8; ++n) {
        // The chip's own on/off value is ignored. setMaxPlayers stores the number and
        // refreshControls then sets every chip again, so a tap on the chip already selected leaves
        // it selected.
        auto* chip = new ChoiceChip(QString::number(n), n == m_maxPlayers, [self, n](bool) {
            if (self)
                self->setMaxPlayers(n);
        });
        chip->setObjectName(QStringLiteral("create_players_") + QString::number(n));
        playerFlow->addWidget(chip);
        m_playerChips.push_back(chip);
    }
    list->addWidget(players);
    list->addSpacing(20);

    list->addWidget(sectionIntro(QStringLiteral("SESSION TYPE"), std::nullopt));
    // The cards are appended in this order and refreshControls matches their index with the number
    // of the enum value. The list here and the order of TeamSessionType have to agree, or the
    // wrong card is marked.
    for (const TeamSessionType type : {TeamSessionType::quick, TeamSessionType::standard, TeamSessionType::deep}) {
        auto* card = new SessionTypeCard(type, [self, type] {
            if (self)
                self->setSessionType(type);
        });
        list->addWidget(card);
        list->addSpacing(8);
        m_typeCards.push_back(card);
    }
    list->addSpacing(12);

    list->addWidget(sectionIntro(QStringLiteral("TIMER"), QStringLiteral("Advisory only — nobody is cut off mid-thought.")));
    auto* timers = new QWidget;
    timers->setObjectName(QStringLiteral("create_timer"));
    Accessibility::setRole(timers, QAccessible::Grouping);
    timers->setAccessibleName(QStringLiteral("Timer"));
    auto* timerFlow = new FlowLayout(timers, 8, 8);
    // As with the session cards, a chip's place in this list must equal the number of its
    // TeamTimer value, because refreshControls compares the two.
    for (const TeamTimer timer : {TeamTimer::none, TeamTimer::oneMinute, TeamTimer::twoMinutes, TeamTimer::threeMinutes}) {
        auto* chip = ChoiceChip::forValue(QStringLiteral("create_timer_"), timer, TeamTimerX::label(timer),
                                          timer == m_timer, [self, timer](bool) {
                                              if (self)
                                                  self->setTimer(timer);
                                          });
        timerFlow->addWidget(chip);
        m_timerChips.push_back(chip);
    }
    list->addWidget(timers);
    list->addSpacing(20);

    addFoot(list, QStringLiteral("create_error"), QStringLiteral("CREATE ROOM"), QStringLiteral("create_room_cta"), [self] {
        if (self)
            self->create();
    });
    list->addSpacing(8);
    m_hint = new KitText(QStringLiteral("Describe the problem to continue."), TextRoles::bodySmall(), ColorRoles::inkMuted());
    m_hint->setObjectName(QStringLiteral("create_problem_hint"));
    m_hint->setAlignment(Qt::AlignHCenter);
    list->addWidget(m_hint);
    list->addStretch(1);
    return list;
}

// The one place where members and busy state are written to the controls. It can be called at any
// time, also with no form built, because every single control is checked for null and the lists
// may be empty.
void CreateRoomScreen::refreshControls()
{
    const bool busy = isBusy();
    if (m_problemField)
        m_problemField->setEnabled(!busy);
    if (m_nameField)
        m_nameField->setEnabled(!busy);
    for (ChoiceChip* chip : m_playerChips) {
        // Player chips are matched by their label and not by index, since the numbers begin at 2:
        // with m_maxPlayers at 6, the chip labelled "6" is the fifth one.
        chip->setSelected(chip->label() == QString::number(m_maxPlayers));
        chip->setEnabled(!busy);
    }
    for (std::size_t i = 0; i < m_typeCards.size(); ++i) {
        // m_typeCards holds plain QWidget pointers, as SessionTypeCard is local to this source
        // file and the header cannot name it. The cast holds because buildForm adds nothing else
        // to the list.
        static_cast<SessionTypeCard*>(m_typeCards[i])->setChosen(static_cast<int>(i) == static_cast<int>(m_type));
        m_typeCards[i]->setEnabled(!busy);
    }
    for (std::size_t i = 0; i < m_timerChips.size(); ++i) {
        m_timerChips[i]->setSelected(static_cast<int>(i) == static_cast<int>(m_timer));
        m_timerChips[i]->setEnabled(!busy);
    }
    if (m_cta) {
        m_cta->setBusy(busy);
        // While a request is out the button's look is left to setBusy. Only afterwards does it
        // depend on the problem being long enough.
        if (!busy)
            m_cta->setEnabled(problemValid());
    }
    if (m_hint)
        m_hint->setVisible(!problemValid());
}

void CreateRoomScreen::setMaxPlayers(int players)
{
    // A change during the request would show a choice other than the one already sent. The two
    // setters below refuse it for the same reason.
    if (isBusy())
        return;
    m_maxPlayers = players;
    refreshControls();
}

void CreateRoomScreen::setSessionType(TeamSessionType type)
{
    if (isBusy())
        return;
    m_type = type;
    refreshControls();
}

void CreateRoomScreen::setTimer(TeamTimer timer)
{
    if (isBusy())
        return;
    m_timer = timer;
    refreshControls();
}

// Sends the form as it stands at the call. Does nothing while a request is out or when the problem
// is too short, whatever the button looks like, since this method is public.
QCoro::Task<> CreateRoomScreen::create()
{
    if (isBusy() || !problemValid())
        co_return;
    QPointer<CreateRoomScreen> self(this);
    // From here on the request works with these copies. The screen may be closed while it is out,
    // so its members must not be read after the first wait.
    qm::ProviderContainer* container = m_container;
    const int maxPlayers = m_maxPlayers;
    const QString problem = m_problem.trimmed();
    const QString name = resolvedName();
    const TeamSessionType type = m_type;
    const TeamTimer timer = m_timer;
    // Named before the await: this compiler destroys temporaries made
    // inside a co_await expression twice.
    const std::function<QCoro::Task<>()> request = [=]() -> QCoro::Task<> {
        const std::shared_ptr<RoomRepository> rooms = container->read(roomRepositoryProvider);
        const Room room = co_await rooms->createRoom(maxPlayers, problem, name, wireName(type));
        const std::shared_ptr<const ActiveRoomStore> store = container->read(activeRoomStoreProvider);
        // The room and its choices are stored before the screen is checked. The room exists by
        // now, so it becomes the active one even if the host has left the screen; only the haptic
        // and the move to the lobby are skipped then.
        co_await store->write(room.id());
        co_await store->writeSessionType(room.id(), wireName(type));
        co_await store->writeTimer(room.id(), timer);
        if (!self)
            co_return;
        co_await container->read(hapticServiceProvider)->submit();
        // Checked a second time because the screen can also go during the haptic, and navigation
        // starts from it.
        if (self)
            AppNavigation::goTeamLobby(self, room.id());
    };
    const std::function<QString(const ApiError&)> refused = [](const ApiError& error) { return friendlyError(error.statusCode()); };
    // request and refused are locals of this coroutine and live until the wait ends. That matters
    // for request: the body of a coroutine lambda reads its captures from the function object,
    // which must outlast it.
    co_await runRequest("create room", request, refused);
}

} // namespace qm
