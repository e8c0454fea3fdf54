#pragma once
// What the facilitator service says about one answer: its final word (a
// follow-up question with suggested replies, or silence) and the frames of
// the reply stream that lead up to it.

#include "qm/json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

class FacilitatorReply {
public:
    // The silent reply: no follow-up, neither question nor options.
    FacilitatorReply() = default;
    FacilitatorReply(bool shouldFollowUp, std::optional<QString> question, std::optional<QStringList> options);

    static FacilitatorReply silent() { return {}; }
    // A follow-up only when "should_follow_up" is true and "question" is a
    // non-blank text; anything else is the silent reply.
    static FacilitatorReply fromJson(const qm::Json& json);

    bool shouldFollowUp() const { return m_shouldFollowUp; }
    const std::optional<QString>& question() const { return m_question; }
    const std::optional<QStringList>& options() const { return m_options; }

    bool operator==(const FacilitatorReply&) const = default;

private:
    bool m_shouldFollowUp = false;
    std::optional<QString> m_question;
    std::optional<QStringList> m_options;
};

// One item of the reply stream: the question as far as it is written, or the
// final reply, never both.
class FacilitatorFrame {
public:
    static FacilitatorFrame partial(QString text);
    static FacilitatorFrame finalReply(FacilitatorReply reply);

    bool isPartial() const { return !m_reply.has_value(); }
    // The question so far (partial frames only).
    const QString& text() const { return m_text; }
    // The final reply (final frames only).
    const std::optional<FacilitatorReply>& reply() const { return m_reply; }

    bool operator==(const FacilitatorFrame&) const = default;

private:
    FacilitatorFrame() = default;
    QString m_text;
    std::optional<FacilitatorReply> m_reply;
};

} // namespace qm
