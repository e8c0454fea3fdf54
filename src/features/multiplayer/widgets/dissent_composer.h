#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace qm {

class BusyButton;
class GrowingTextField;
class KitText;

// Where the round's devil's advocate writes the counter-argument. Key
// "dissent_composer"; the field "dissent_field" keeps at most 500
// user-perceived characters; "dissent_submit" sends the trimmed text.
class DissentComposer : public QWidget {
    Q_OBJECT
public:
    using Send = std::function<QCoro::Task<>(QString)>;
    static constexpr int kMaxLength = 500;

    DissentComposer(std::optional<QString> leadingIdea, const QString& initialText, Send send,
                    QWidget* parent = nullptr);

    QString text() const;
    bool isSending() const { return m_sending; }
    // Sends the trimmed text unless it is blank or a send runs; a failure of
    // the send is passed on once the flag is cleared.
    QCoro::Task<> send();

private:
    void edited();
    void refresh();

    Send m_send;
    bool m_sending = false;
    GrowingTextField* m_field;
    KitText* m_counter;
    BusyButton* m_submit;
};

} // namespace qm
