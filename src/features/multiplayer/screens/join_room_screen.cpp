#include "features/multiplayer/screens/join_room_screen.h"

#include "core/motion/reduced_motion_listener.h"
#include "core/routing/app_navigation.h"
#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/theme/app_icons.h"
#include "core/theme/palette_context.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/keyboard_support.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/progress.h"
#include "core/widgets/state_views.h"
#include "data/providers/remote_data_providers.h"
#include "data/remote/api_error.h"
#include "domain/models/player_label.h"
#include "features/multiplayer/data/active_room_store.h"
#include "features/multiplayer/widgets/error_note.h"
#include "features/multiplayer/model/room_code.h"

#include "qm/errors.h"

#include <QDebug>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

namespace {

// The code field, centred. Qt hides the hint of a centred field while it has
// the focus, and this one is focused as the screen opens: the hint is drawn
// here then, so that "QM-0000" shows what to type.
class RoomCodeField : public LineField {
public:
    using LineField::LineField;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        LineField::paintEvent(event);
        if (!text().isEmpty() || placeholderText().isEmpty() || !hasFocus())
            return;
        QStyleOptionFrame option;
        initStyleOption(&option);
        const QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(area, Qt::AlignCenter, placeholderText());
    }
};

} // namespace

JoinRoomScreen::JoinRoomScreen(qm::ProviderContainer& container, QWidget* parent)
    : RoomFormPage(container, QStringLiteral("join_room_screen"), QStringLiteral("JOIN ROOM"), parent)
{
    start();
}

JoinRoomScreen::~JoinRoomScreen() = default;

QString JoinRoomScreen::friendlyError(const ApiError& error, const QString& code)
{
    const QString message = error.message().toLower();
    if (message.contains(QStringLiteral("full")))
        return QStringLiteral("Room ") + code +
               QStringLiteral(" is full. Ask the host to make space, or wait for the next session.");
    if (message.contains(QStringLiteral("lock")))
        return QStringLiteral("Room ") + code + QStringLiteral(" is locked. Ask the host to unlock it and try again.");
    if (message.contains(QStringLiteral("start")) || message.contains(QStringLiteral("active")) ||
        message.contains(QStringLiteral("progress")))
        return QStringLiteral("That session has already started. You can only join before it begins — ask the host to "
                              "start a new room.");
    switch (error.statusCode()) {
    case 401:
        return QStringLiteral("Your session expired. Sign in again to join.");
    case 403:
        return QStringLiteral("You cannot join room ") + code +
               QStringLiteral(". It may be locked or invite-only — ask the host.");
    case 404:
        return QStringLiteral("No room with the code ") + code + QStringLiteral(". Check the code and try again.");
    case 409:
        return QStringLiteral("Room ") + code +
               QStringLiteral(" is not accepting players right now. It may be full or already started.");
    default:
        return QStringLiteral("Could not join room ") + code + QStringLiteral(". Try again.");
    }
}

QString JoinRoomScreen::codeText() const
{
    return m_code;
}

bool JoinRoomScreen::formFor(const std::optional<AuthUser>& user) const
{
    return user.has_value();
}

void JoinRoomScreen::forgetForm()
{
    m_field = nullptr;
}

QWidget* JoinRoomScreen::buildTurnedAway()
{
    return signInView(QStringLiteral("join_signed_out"), AppIcons::person, QStringLiteral("Pick a name first"),
                      QStringLiteral("Your team needs to know who is answering. Sign in or choose a guest nickname."));
}

QWidget* JoinRoomScreen::buildForm()
{
    StepColumn* list = formColumn(QStringLiteral("join_code_entry"), QMarginsF(16, 24, 16, 48));
    QPointer<JoinRoomScreen> self(this);
    auto* heading = new KitText(QStringLiteral("Enter the room code"), TextRoles::headlineSmall(), ColorRoles::ink());
    heading->setAlignment(Qt::AlignHCenter);
    list->addWidget(heading);
    list->addSpacing(6);
    auto* line = new KitText(QStringLiteral("It is on the host's screen."), TextRoles::bodyMedium(), ColorRoles::inkMuted());
    line->setAlignment(Qt::AlignHCenter);
    list->addWidget(line);
    list->addSpacing(24);

    m_field = new RoomCodeField(QStringLiteral("QM-0000"));
    m_field->setObjectName(QStringLiteral("join_code_field"));
    // Named by the heading that asks for it, not by the line between them.
    m_field->setAccessibleName(heading->text());
    m_field->setAccessibleDescription(line->text());
    m_field->setAlignment(Qt::AlignHCenter);
    m_field->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    QFont font = TextRoles::headlineMedium()(PaletteContext::theme(this).textTheme).withWeight(800).withLetterSpacing(4).font();
    m_field->setFont(font);
    m_field->setMinimumHeight(64);
    // An empty field is left untouched: setting its text moves its caret,
    // and a caret moved just before the focus comes has a screen reader
    // take the field as focused already and say nothing of it.
    if (!m_code.isEmpty())
        m_field->setText(m_code);
    // The page opens in it.
    KeyboardSupport::markStart(m_field);
    // Only the user's own edits are shaped; the shaped text is set back.
    QObject::connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { edited(text); });
    m_field->setOnSubmitted([self](const QString& text) {
        if (self && RoomCode::isValid(text))
            self->join(text);
    });
    list->addWidget(m_field);
    list->addSpacing(16);

    addFoot(list, QStringLiteral("join_error"), QStringLiteral("JOIN ROOM"), QStringLiteral("join_room_cta"), [self] {
        if (self)
            self->join(self->m_code);
    });
    list->addStretch(1);
    return list;
}

void JoinRoomScreen::edited(const QString& text)
{
    const RoomCodeFormatter::Value shown = RoomCodeFormatter::formatEditUpdate(
        {m_code, static_cast<int>(m_code.size())}, {text, m_field->cursorPosition()});
    m_code = shown.text;
    if (m_field->text() != shown.text)
        m_field->setText(shown.text);
    m_field->setCursorPosition(shown.cursor);
    m_field->deselect();
    setError(std::nullopt);
    refreshControls();
}

void JoinRoomScreen::refreshControls()
{
    const bool busy = isBusy();
    if (m_field)
        m_field->setEnabled(!busy);
    if (m_cta) {
        m_cta->setBusy(busy);
        if (!busy)
            m_cta->setEnabled(RoomCode::isValid(m_code));
    }
}

QCoro::Task<> JoinRoomScreen::join(QString text)
{
    if (isBusy())
        co_return;
    const QString code = RoomCode::normalize(text);
    if (!RoomCode::isValid(code)) {
        setError(QStringLiteral("That is not a room code. Codes look like QM-7532."));
        co_return;
    }
    QPointer<JoinRoomScreen> self(this);
    qm::ProviderContainer* container = m_container;
    // Named before the await: this compiler destroys temporaries made
    // inside a co_await expression twice.
    const std::function<QCoro::Task<>()> request = [=]() -> QCoro::Task<> {
        const qm::AsyncValue<std::optional<AuthUser>> user = container->read(currentUserProvider);
        const std::optional<AuthUser>* known = user.valueOrNull();
        const QString name = known && known->has_value() ? (*known)->label() : playerLabel();
        const std::shared_ptr<RoomRepository> rooms = container->read(roomRepositoryProvider);
        const Room room = co_await rooms->joinRoom(code, name);
        // The server stopped sending this room's events when we left it or
        // were removed, while the room's streams here may still be listened
        // to: ask for its channels again now that we are a member.
        const std::shared_ptr<RealtimeRepository> realtime = container->read(realtimeRepositoryProvider);
        co_await realtime->resubscribe();
        const std::shared_ptr<const ActiveRoomStore> store = container->read(activeRoomStoreProvider);
        co_await store->write(room.id());
        if (!self)
            co_return;
        co_await container->read(hapticServiceProvider)->submit();
        if (self)
            AppNavigation::goTeamLobby(self, room.id());
    };
    const std::function<QString(const ApiError&)> refused = [code](const ApiError& error) { return friendlyError(error, code); };
    co_await runRequest("join room", request, refused);
}

} // namespace qm
