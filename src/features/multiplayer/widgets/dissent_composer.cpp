/*
 * Gives the dissenter a text field with a character counter and a send button. Each edit goes
 * through edited(), which cuts the text to the limit, and then refresh(), which brings the counter
 * and the button in line with the field and m_sending. A press runs send(), which hands the
 * trimmed text to the owner's callback; m_sending lets one send run at a time. The field is not
 * cleared after a send, so a failed text can be sent again.
 */
#include "features/multiplayer/widgets/dissent_composer.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/progress.h"
#include "core/widgets/rounded_box.h"
#include "core/widgets/section_views.h"
#include "features/multiplayer/widgets/group_norms_common.h"

#include "qm/errors.h"

#include <QDebug>
#include <QPointer>

namespace qm {

DissentComposer::DissentComposer(std::optional<QString> leadingIdea, const QString& initialText, Send send,
                                 QWidget* parent)
    : QWidget(parent), m_send(std::move(send))
{
    setObjectName(QStringLiteral("dissent_composer"));
    const ColorRole red = ColorRoles::fixed(AppColors::error());
    auto* box = new RoundedBox(ColorRoles::surface(), red, 16, 1.5);
    columnOf(this)->addWidget(box);
    auto* column = columnOf(box, 8, QMargins(16, 14, 16, 14));
    auto* heading = new KitText(QStringLiteral("รอบนี้คุณคือ ") + norms::devilsAdvocateCaption(), TextRoles::titleSmall(),
                                ColorRoles::accentText(AppColors::error()));
    heading->setStyleAdjust([](TextStyle style) { return style.withWeight(700); });
    column->addWidget(heading);
    column->addWidget(new KitText(QStringLiteral("หาเหตุผลที่ดีที่สุดว่าทำไมไอเดียที่นำอยู่อาจผิด ทีมจะเห็นก่อนโหวต"),
                                  TextRoles::bodyMedium(), ColorRoles::ink()));
    if (leadingIdea) {
        auto* idea = new KitText(QStringLiteral("ไอเดียที่นำอยู่: ") + norms::quoted(snippet(*leadingIdea)),
                                 TextRoles::bodySmall(), ColorRoles::inkMuted());
        idea->setObjectName(QStringLiteral("dissent_leading_idea"));
        idea->setStyleAdjust([](TextStyle style) {
            style.italic = true;
            return style;
        });
        column->addWidget(idea);
    }
    m_field = new GrowingTextField(2, 5);
    m_field->setObjectName(QStringLiteral("dissent_field"));
    m_field->setPlaceholderText(QStringLiteral("ไอเดียนี้จะพังถ้า..."));
    // The first text is set before the change handler: edited() ends in refresh(), which uses
    // m_counter and m_submit, and these hold no valid pointer until they are made further down.
    // The constructor calls refresh() itself once all three exist.
    m_field->setText(firstGraphemes(initialText, kMaxLength));
    m_field->setOnChanged([this](const QString&) { edited(); });
    column->addWidget(m_field);
    m_counter = new KitText({}, TextRoles::labelSmall(), ColorRoles::inkMuted());
    m_counter->setObjectName(QStringLiteral("dissent_counter"));
    m_counter->setAlignment(Qt::AlignRight);
    column->addWidget(m_counter);
    column->addWidget(new PrincipleNote(QStringLiteral("ทีมที่มีคนได้รับบทค้านเห็นจุดอ่อนมากกว่าทีมที่รอให้ใครกล้าค้านเอง "
                                                       "(devil's advocacy) — ค้านไอเดีย ไม่ใช่ค้านคน")));
    QPointer<DissentComposer> self(this);
    // The inner lambda captures nothing and takes the guard as a parameter, so the guard lives in
    // the coroutine's own frame and not in a closure that may be gone before the wait ends.
    m_submit = new BusyButton(QStringLiteral("ส่งข้อค้าน"), ButtonVariant::filled, [self] {
        if (!self)
            return;
        // The send's own failure is the engine's to report; here only a line.
        [](QPointer<DissentComposer> composer) -> QCoro::Task<> {
            // Nothing awaits this task, so the failure that send() rethrows has to end here.
            try {
                co_await composer->send();
            } catch (...) {
                qDebug().noquote() << "post dissent failed:" << qm::errorText(std::current_exception());
            }
        }(self);
    });
    m_submit->setObjectName(QStringLiteral("dissent_submit"));
    m_submit->spinner()->setFixedSize(20, 20);
    column->addWidget(m_submit);
    refresh();
}

QString DissentComposer::text() const
{
    return m_field->text();
}

void DissentComposer::edited()
{
    const QString text = m_field->text();
    // The limit counts graphemes, so an emoji built of several code points takes one of the 500.
    // Pasting 10 more after 495 keeps the first 500 of the 505.
    if (graphemeCount(text) > kMaxLength) {
        m_field->setText(firstGraphemes(text, kMaxLength));
        m_field->moveCursor(QTextCursor::End);
    }
    refresh();
}

void DissentComposer::refresh()
{
    // The counter takes the text untrimmed: five spaces show 5/500 while the button stays
    // disabled.
    m_counter->setText(QString::number(graphemeCount(m_field->text())) + QStringLiteral("/") +
                       QString::number(kMaxLength));
    m_submit->setBusy(m_sending);
    if (!m_sending)
        m_submit->setEnabled(!m_field->text().trimmed().isEmpty());
}

QCoro::Task<> DissentComposer::send()
{
    const QString text = m_field->text().trimmed();
    if (text.isEmpty() || m_sending)
        co_return;
    QPointer<DissentComposer> self(this);
    m_sending = true;
    refresh();
    std::exception_ptr failure;
    try {
        co_await m_send(text);
    } catch (...) {
        // Held back until the flag is cleared; if it left at once, m_sending would stay true and
        // block further sends.
        failure = std::current_exception();
    }
    // The composer may be deleted during the wait. Then no member may be touched, only the
    // coroutine's own locals.
    if (self) {
        m_sending = false;
        refresh();
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace qm
