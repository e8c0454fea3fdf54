#include "features/multiplayer/widgets/host_controls.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"

#include "core/theme/palette_context.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/buttons.h"
#include "core/widgets/confirm_destructive.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/rounded_box.h"
#include "core/widgets/snack_bar.h"
#include "features/multiplayer/widgets/player_avatar.h"

#include "qm/errors.h"

#include <QAbstractButton>
#include <QDebug>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

namespace {

constexpr AppIcon kMoreTime{0xe193};  // alarm with a plus

constexpr AppIcon kRefresh{0xe5d5};
constexpr AppIcon kSkipNext{0xe044};
constexpr AppIcon kEmoji{0xea22};
constexpr AppIcon kEmojiOutlined{0xea22, true};
constexpr AppIcon kStopCircle{0xef71, true};

const QColor kDestructive = AppColors::error();
const QString kFailed = QStringLiteral("That did not go through. Try again.");

// A row of a menu or sheet that the host picks from: drawn only by its
// content, with a quiet fill under the pointer or the focus; Return and
// Space press it.
class PickRow : public QAbstractButton {
public:
    explicit PickRow(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layout()->heightForWidth(width); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!isEnabled() || !(underMouse() || hasFocus()))
            return;
        QPainter painter(this);
        painter.fillRect(rect(), PaletteContext::palette(this).surfaceAlt);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
};

// One entry of the menu: the icon and the text side by side, in ink or, when
// destructive, both in red; the text may wrap.
class MenuRow : public PickRow {
public:
    MenuRow(const HostControlsMenu::Item& item, QWidget* parent) : PickRow(parent)
    {
        setObjectName(HostControlsMenu::keyOf(item.value));
        setAccessibleName(item.text);
        setEnabled(item.enabled);
        const ColorRole color = item.destructive ? ColorRoles::accentText(kDestructive) : ColorRoles::ink();
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 16, 10);
        row->setSpacing(12);
        auto* icon = new KitIcon(item.icon, 18, color, this);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(icon, 0, Qt::AlignVCenter);
        auto* text = new KitText(item.text, TextRoles::bodyMedium(), color, this);
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(text, 1);
        if (!item.enabled) {
            icon->setColor(ColorRoles::inkMuted());
            text->setColor(ColorRoles::inkMuted());
            text->setOpacity(0.6);
        }
    }
};

// The open menu: a surface box under the button, at the window's right
// edge side, over a clear scrim that dismisses it.
class MenuRoute : public OverlayRoute {
public:
    MenuRoute(QWidget* anchor, const std::vector<HostControlsMenu::Item>& items)
        : OverlayRoute(anchor, true, std::chrono::milliseconds(120), std::chrono::milliseconds(80)), m_anchor(anchor)
    {
        m_box = new RoundedBox(ColorRoles::surface(), ColorRoles::border(), 12, 1, this);
        m_box->setObjectName(QStringLiteral("host_controls_panel"));
        auto* column = new QVBoxLayout(m_box);
        column->setContentsMargins(0, 6, 0, 6);
        column->setSpacing(0);
        for (const HostControlsMenu::Item& item : items) {
            if (item.dividerBefore) {
                auto* divider = new RoundedBox(ColorRoles::border(), {}, 0, 0, m_box);
                divider->setFixedHeight(1);
                column->addSpacing(4);
                column->addWidget(divider);
                column->addSpacing(4);
            }
            auto* row = new MenuRow(item, m_box);
            const QVariant value = static_cast<int>(item.value);
            QObject::connect(row, &QAbstractButton::clicked, this, [this, value] { close(value); });
            column->addWidget(row);
        }
        setPanel(m_box);
        open();
    }

protected:
    void paintEvent(QPaintEvent*) override {}

    void layoutPanel(qreal presence) override
    {
        if (!m_box)
            return;
        const int w = std::min(280, std::max(0, width() - 16));
        const int h = std::min(m_box->layout()->heightForWidth(w), std::max(0, height() - 16));
        QPoint at(width() - w - 8, 8);
        if (m_anchor) {
            const QPoint corner = m_anchor->mapTo(window(), QPoint(m_anchor->width(), m_anchor->height()));
            at = QPoint(std::clamp(corner.x() - w, 8, std::max(8, width() - w - 8)),
                        std::clamp(corner.y(), 8, std::max(8, height() - h - 8)));
        }
        m_box->setGeometry(QRect(at, QSize(w, h)));
        m_box->setVisible(presence > 0 || !isClosing());
    }

private:
    QPointer<QWidget> m_anchor;
    RoundedBox* m_box = nullptr;
};

// One row of the player sheet: the member's avatar (their colour on every
// client), the name and whether they are here now. Two members of one name
// also show their tag.
QWidget* playerRow(const RemovalCandidate& candidate, BottomSheetRoute& route, QWidget* parent)
{
    auto* row = new PickRow(parent);
    row->setObjectName(QStringLiteral("remove_player_") + candidate.userId);
    RoomMember::Fields member;
    member.userId = candidate.userId;
    member.displayName = candidate.name;
    member.isConnected = candidate.present;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(12);
    auto* avatar = new PlayerAvatar(RoomMember(member), PlayerAvatar::kDiameter, true, row);
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(avatar, 0, Qt::AlignVCenter);
    auto* texts = new QWidget(row);
    texts->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* name = new KitText(candidate.shownName(), TextRoles::titleSmall(), ColorRoles::ink(), texts);
    name->setObjectName(QStringLiteral("remove_player_name"));
    column->addWidget(name);
    auto* status = new KitText(candidate.statusText(), TextRoles::bodySmall(), ColorRoles::inkMuted(), texts);
    status->setObjectName(QStringLiteral("remove_player_status"));
    column->addWidget(status);
    layout->addWidget(texts, 1, Qt::AlignVCenter);
    row->setAccessibleName(candidate.shownName() + QStringLiteral(". ") + candidate.statusText() + QStringLiteral("."));
    const QString id = candidate.userId;
    QPointer<BottomSheetRoute> sheet(&route);
    QObject::connect(row, &QAbstractButton::clicked, row, [sheet, id] {
        if (sheet)
            sheet->close(QVariant(id));
    });
    return row;
}

} // namespace


QString RemovalCandidate::shownName() const
{
    return tag.isEmpty() ? name : name + QStringLiteral(" · ") + tag;
}

QString RemovalCandidate::statusText() const
{
    return present ? QStringLiteral("Connected") : QStringLiteral("Disconnected");
}

QList<RemovalCandidate> removalCandidates(const TeamGameView& view)
{
    QList<RemovalCandidate> candidates;
    QHash<QString, int> named;
    for (const TeamPlayer& player : view.players) {
        if (player.userId == view.myUserId)
            continue;
        candidates.push_back({player.userId, player.name, {}, view.isPresent(player.userId)});
        ++named[player.name.trimmed().toCaseFolded()];
    }
    for (RemovalCandidate& candidate : candidates) {
        if (named.value(candidate.name.trimmed().toCaseFolded()) > 1)
            candidate.tag = QStringLiteral("#") + candidate.userId.right(4).toUpper();
    }
    return candidates;
}

int expectedTotal(const TeamGameView& view)
{
    if (view.expectedCount < 1)
        return int(view.players.size());
    // The server counts a member once its realtime channel follows the
    // session, which the viewer's own does only after its first read of the
    // session: a member the server has not counted yet while it counted
    // others is here all the same, since it is the one looking.
    const bool viewerPlays = std::any_of(view.players.begin(), view.players.end(),
                                         [&](const TeamPlayer& player) { return player.userId == view.myUserId; });
    if (viewerPlays && view.expectedCount < view.players.size() && !view.isPresent(view.myUserId))
        return view.expectedCount + 1;
    return view.expectedCount;
}

QString HostControlsMenu::keyOf(HostAction action)
{
    static const char* const names[] = {"addTime", "pause",        "lock",          "forceReveal",  "redraw",
                                        "skip",    "jumpToCanvas", "muteReactions", "removePlayer", "endSession"};
    return QStringLiteral("host_action_") + QLatin1String(names[static_cast<int>(action)]);
}

std::vector<HostControlsMenu::Item> HostControlsMenu::itemsFor(const TeamGameView& view)
{
    const bool revealed = view.sessionCard && view.sessionCard->isRevealed();
    return {
        {HostAction::addTime, kMoreTime, QStringLiteral("Add 30 seconds")},
        {HostAction::pause, AppIcons::pauseCircleOutline, QStringLiteral("Pause")},
        {HostAction::lock, KitIcons::lockOutlined, QStringLiteral("Lock answers"), !view.isLocked, false, true},
        {HostAction::forceReveal, AppIcons::visibility, QStringLiteral("Force reveal"), !revealed},
        {HostAction::redraw, kRefresh, QStringLiteral("Redraw card"), view.canRedraw(), false, true},
        {HostAction::skip, kSkipNext, QStringLiteral("Skip card")},
        {HostAction::jumpToCanvas, KitIcons::dashboardOutlined, QStringLiteral("Go to canvas")},
        {HostAction::muteReactions, view.reactionsMuted ? kEmojiOutlined : kEmoji,
         view.reactionsMuted ? QStringLiteral("Unmute reactions") : QStringLiteral("Mute reactions")},
        {HostAction::removePlayer, KitIcons::personRemoveOutlined, QStringLiteral("Remove a player"), true, false, true},
        {HostAction::endSession, kStopCircle, QStringLiteral("End session"), true, true},
    };
}

HostControlsMenu::HostControlsMenu(std::shared_ptr<TeamGameActions> actions, TeamGameView view, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions)), m_view(std::move(view))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    QPointer<HostControlsMenu> self(this);
    m_button = new IconButton(KitIcons::moreVert, QStringLiteral("Host controls"), [self] {
        if (self)
            self->open();
    });
    m_button->setObjectName(QStringLiteral("host_controls_menu"));
    m_button->setToolTip(QStringLiteral("Host controls"));
    row->addWidget(m_button);
}

void HostControlsMenu::setView(TeamGameView view, std::shared_ptr<TeamGameActions> actions)
{
    m_view = std::move(view);
    m_actions = std::move(actions);
}

QCoro::Task<> HostControlsMenu::open()
{
    QPointer<HostControlsMenu> self(this);
    auto* route = new MenuRoute(m_button, itemsFor(m_view));
    const OverlayRoute::Result picked = co_await route->result();
    if (!self)
        co_return;
    const std::optional<int> value = overlayValue<int>(picked);
    if (!value)
        co_return;
    co_await run(static_cast<HostAction>(*value));
}

QCoro::Task<> HostControlsMenu::call(std::function<QCoro::Task<TeamActionOutcome>(TeamGameActions&)> action)
{
    QPointer<HostControlsMenu> self(this);
    const std::shared_ptr<TeamGameActions> actions = m_actions;
    const TeamActionOutcome outcome = co_await action(*actions);
    // Ending the session, going to the canvas or revealing moves everyone to
    // another page, and the router deletes this one with the menu on it.
    if (!self)
        co_return;
    if (outcome.failure())
        std::rethrow_exception(outcome.failure()->exception());
}

QCoro::Task<> HostControlsMenu::run(HostAction action)
{
    QPointer<HostControlsMenu> self(this);
    const TeamGameView view = m_view;
    using Action = std::function<QCoro::Task<TeamActionOutcome>(TeamGameActions&)>;
    try {
        switch (action) {
        case HostAction::addTime: {
            const Action add = [](TeamGameActions& a) { return a.addTime(std::chrono::seconds(30)); };
            co_await call(add);
            break;
        }
        case HostAction::pause: {
            // Started and left to run: the engine reports how it went in the view.
            const std::shared_ptr<TeamGameActions> actions = m_actions;
            co_await actions->togglePause();
            break;
        }
        case HostAction::lock: {
            const Action lock = [](TeamGameActions& a) { return a.lockAnswers(); };
            co_await call(lock);
            break;
        }
        case HostAction::forceReveal: {
            const QString message = QString::number(view.submittedCount) + QStringLiteral(" of ") +
                                    QString::number(expectedTotal(view)) +
                                    QStringLiteral(" have answered. Anyone who has not answered will show as no answer.");
            const bool confirmed = co_await confirm(QStringLiteral("Reveal now?"), message, QStringLiteral("REVEAL"));
            if (!confirmed || !self)
                co_return;
            const Action reveal = [](TeamGameActions& a) { return a.revealAnswers(); };
            co_await call(reveal);
            break;
        }
        case HostAction::redraw: {
            const Action redraw = [](TeamGameActions& a) { return a.redrawCard(); };
            co_await call(redraw);
            break;
        }
        case HostAction::skip: {
            const Action skip = [](TeamGameActions& a) { return a.nextCard(); };
            co_await call(skip);
            break;
        }
        case HostAction::jumpToCanvas: {
            const Action canvas = [](TeamGameActions& a) { return a.advancePhase(SessionPhase::canvasUpdate); };
            co_await call(canvas);
            break;
        }
        case HostAction::muteReactions: {
            const bool muted = !view.reactionsMuted;
            const Action mute = [muted](TeamGameActions& a) { return a.muteReactions(muted); };
            co_await call(mute);
            if (!self)
                co_return;
            hideCurrentSnackBar(this);
            showSnackBar(this, muted ? QStringLiteral("Reactions muted.") : QStringLiteral("Reactions unmuted."));
            break;
        }
        case HostAction::removePlayer:
            co_await pickPlayerToRemove();
            break;
        case HostAction::endSession: {
            const bool confirmed =
                co_await confirm(QStringLiteral("End the session?"),
                                 QStringLiteral("Everyone goes to the summary. You cannot go back to the cards afterwards."),
                                 QStringLiteral("END SESSION"));
            if (!confirmed || !self)
                co_return;
            const Action end = [](TeamGameActions& a) { return a.endSession(); };
            co_await call(end);
            break;
        }
        }
    } catch (...) {
        const QString error = qm::errorText(std::current_exception());
        if (self)
            self->reportFailure(error);
    }
}

void HostControlsMenu::reportFailure(const QString& error)
{
    qDebug().noquote() << "host action failed:" << error;
    hideCurrentSnackBar(this);
    showSnackBar(this, kFailed, std::chrono::seconds(4));
}

QCoro::Task<bool> HostControlsMenu::confirm(QString title, QString message, QString confirmLabel)
{
    if (!isVisible())
        co_return false;
    co_return co_await confirmDestructive(this, std::move(title), std::move(message), std::move(confirmLabel),
                                          QStringLiteral("CANCEL"));
}

QCoro::Task<> HostControlsMenu::pickPlayerToRemove()
{
    if (!isVisible())
        co_return;
    const QList<RemovalCandidate> candidates = removalCandidates(m_view);
    if (candidates.isEmpty()) {
        hideCurrentSnackBar(this);
        showSnackBar(this, QStringLiteral("There is nobody else in the room."), std::chrono::seconds(4));
        co_return;
    }
    QPointer<HostControlsMenu> self(this);
    const BottomSheetRoute::Builder build = [candidates](BottomSheetRoute& route) -> QWidget* {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(8, 8, 8, 24);
        column->setSpacing(0);
        // The heading starts where the rows' content does.
        auto* head = new QWidget(content);
        columnOf(head, 0, QMargins(16, 0, 16, 8))
            ->addWidget(new KitText(QStringLiteral("Remove which player?"), TextRoles::titleMedium(), ColorRoles::ink(), head));
        column->addWidget(head);
        for (const RemovalCandidate& candidate : candidates)
            column->addWidget(playerRow(candidate, route, content));
        return content;
    };
    SheetOptions options;
    options.key = QStringLiteral("remove_player_sheet");
    const OverlayRoute::Result result = co_await showModalBottomSheet(this, build, options);
    if (!self)
        co_return;
    const std::optional<QString> userId = overlayValue<QString>(result);
    if (!userId)
        co_return;
    const auto picked = std::find_if(candidates.cbegin(), candidates.cend(),
                                     [&](const RemovalCandidate& candidate) { return candidate.userId == *userId; });
    const QString name = picked == candidates.cend() ? m_view.nameFor(*userId) : picked->shownName();
    const bool confirmed = co_await confirm(QStringLiteral("Remove ") + name + QStringLiteral("?"),
                                            QStringLiteral("They leave the session. The rest of the game continues."),
                                            QStringLiteral("REMOVE"));
    if (!confirmed || !self)
        co_return;
    const QString id = *userId;
    const std::function<QCoro::Task<TeamActionOutcome>(TeamGameActions&)> remove = [id](TeamGameActions& a) {
        return a.removePlayer(id);
    };
    co_await call(remove);
}

} // namespace qm
