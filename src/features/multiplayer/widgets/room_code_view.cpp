/*
 * Builds the room code card and carries out its two actions. The constructor lays out caption,
 * code, QR code and buttons, and the buttons call back into copy() and invite(). Both actions work
 * from the stored code and report through a snack bar; invite() is a coroutine that may outlast
 * the card, so what it needs after the wait is taken into locals first.
 */
#include "features/multiplayer/widgets/room_code_view.h"

#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/share.h"
#include "core/widgets/snack_bar.h"
#include "features/multiplayer/model/room_code.h"
#include "features/multiplayer/widgets/room_qr_code.h"

#include "qm/errors.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

namespace {

// The code, selectable, in large bold type with wide spacing. Its colour is
// the style sheet's ink; its font follows the theme in force and its text
// scale, both known only once it sits under the theme.
class CodeText : public QLabel {
public:
    explicit CodeText(const QString& code)
    {
        setObjectName(QStringLiteral("room_code_text"));
        setTextFormat(Qt::PlainText);
        setText(code);
        setAlignment(Qt::AlignHCenter);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        applyStyle();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::ParentChange)
            applyStyle();
    }

private:
    void applyStyle()
    {
        // The local variable hides QWidget::font(), hence the this-> below. Comparing first keeps
        // a style or parent change from setting an equal font again.
        const QFont font =
            TextRoles::headlineMedium()(PaletteContext::theme(this).textTheme).withWeight(800).withLetterSpacing(4).font();
        if (font != this->font())
            setFont(font);
    }
};

} // namespace

RoomCodeCard::RoomCodeCard(qm::ProviderContainer& container, const QString& code, QWidget* parent)
    : QWidget(parent), m_container(&container), m_code(code)
{
    setObjectName(QStringLiteral("room_code_card"));
    // COPY is where a room's screen starts: the group it stands in says the
    // code it copies.
    Accessibility::setRole(this, QAccessible::Grouping);
    // The name spells the code out, as the label's own accessible name does, so a reader hears
    // single characters instead of an attempt at a word.
    setAccessibleName(spokenCode(code));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* caption = new KitText(QStringLiteral("ROOM CODE"), TextRoles::sectionLabel(), ColorRoles::inkMuted());
    caption->setAlignment(Qt::AlignHCenter);
    column->addWidget(caption);

    auto* codeLabel = new CodeText(code);
    codeLabel->setAccessibleName(spokenCode(code));
    column->addWidget(codeLabel);

    column->addWidget(new RoomQrCode(code), 0, Qt::AlignHCenter);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // The click handlers hold the card through a QPointer, which turns null when the card is
    // destroyed, so a late click does nothing.
    QPointer<RoomCodeCard> self(this);
    auto* copyButton = outlinedButton(QStringLiteral("COPY"), [self] {
        if (self)
            self->copy();
    });
    copyButton->setObjectName(QStringLiteral("room_code_copy"));
    copyButton->setGlyph(KitIcons::contentCopy);
    auto* inviteButton = outlinedButton(QStringLiteral("INVITE"), [self] {
        if (self)
            self->invite();
    });
    inviteButton->setObjectName(QStringLiteral("room_code_invite"));
    inviteButton->setGlyph(KitIcons::share);
    // Expanding width and an equal stretch of 1 give both buttons the same share of the row.
    for (KitButton* button : {copyButton, inviteButton}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(button, 1);
    }
    column->addLayout(row);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppCard(content, AppCard::insetsAll(20)));
}

QString RoomCodeCard::spokenCode(const QString& code)
{
    QStringList characters;
    for (const QChar c : code)
        characters.append(QString(c));
    return QStringLiteral("Room code ") + characters.join(u' ');
}

QString RoomCodeCard::inviteText(const QString& code)
{
    // The first line shows the code as it was passed in, while inviteLink() normalizes it for the
    // second.
    return QStringLiteral("Join my QUILLMERE room: ") + code + u'\n' + RoomCode::inviteLink(code);
}

QString RoomCodeCard::inviteSubject(const QString& code)
{
    return QStringLiteral("QUILLMERE room ") + code;
}

void RoomCodeCard::copy()
{
    Clipboard::setText(m_code);
    // The notice on show is taken down first, so that the new one takes its place when COPY is
    // pressed repeatedly.
    hideCurrentSnackBar(this);
    showSnackBar(this, QStringLiteral("Copied ") + m_code);
}

// Offers the invite to the share service and falls back to the clipboard. Members are read before
// the co_await; after it, the card is touched only once self has been checked.
QCoro::Task<> RoomCodeCard::invite()
{
    QPointer<RoomCodeCard> self(this);
    // Copied into the coroutine's frame, because m_code is gone if the card is destroyed during
    // the wait. The shared pointer below likewise keeps the service alive until the share has
    // ended.
    const QString code = m_code;
    const std::shared_ptr<ShareService> service = m_container->read(shareServiceProvider);
    // Named before the await: a braced temporary inside a co_await is
    // destroyed twice by this compiler.
    ShareRequest request;
    request.text = inviteText(code);
    request.subject = inviteSubject(code);
    request.anchor = shareAnchorOf(this);
    // Stays false when share() throws, so an exception leads to the same fallback as an
    // unavailable service.
    bool shared = false;
    try {
        // Any outcome other than unavailable counts as handled and leaves the clipboard alone.
        shared = co_await service->share(std::move(request)) != ShareOutcome::unavailable;
    } catch (...) {
        qDebug().noquote() << "share invite failed:" << qm::errorText(std::current_exception());
    }
    // Without the card there is no widget to show the notice on, so the link is not copied either.
    if (shared || !self)
        co_return;
    // The fallback copies the bare link, without the sentence that inviteText() puts before it.
    Clipboard::setText(RoomCode::inviteLink(code));
    hideCurrentSnackBar(self);
    showSnackBar(self, QStringLiteral("Invite link copied"), std::chrono::seconds(4));
}

} // namespace qm
