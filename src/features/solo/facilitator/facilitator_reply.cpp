/*
 * Builds replies from the service's JSON and wraps them, or partial text, into stream frames.
 * Unusable input becomes the silent reply instead of an exception.
 */
#include "features/solo/facilitator/facilitator_reply.h"

namespace qm {

FacilitatorReply::FacilitatorReply(bool shouldFollowUp, std::optional<QString> question,
                                   std::optional<QStringList> options)
    : m_shouldFollowUp(shouldFollowUp), m_question(std::move(question)), m_options(std::move(options))
{
}

FacilitatorReply FacilitatorReply::fromJson(const qm::Json& json)
{
    if (!json.is_object())
        return silent();
    const auto follow = json.find("should_follow_up");
    // No conversion takes place: the text "true" or the number 1 is silence too.
    if (follow == json.end() || !follow->is_boolean() || !follow->get<bool>())
        return silent();
    const auto question = json.find("question");
    if (question == json.end() || !question->is_string())
        return silent();
    const QString text = qm::textOf(*question).trimmed();
    if (text.isEmpty())
        return silent();

    // No list leaves this unset, while a list without usable entries gives an empty one. From
    // ["Yes", 3, " "] only "Yes" is kept.
    std::optional<QStringList> options;
    const auto list = json.find("options");
    if (list != json.end() && list->is_array()) {
        QStringList kept;
        for (const qm::Json& element : *list) {
            if (!element.is_string())
                continue;
            const QString option = qm::textOf(element).trimmed();
            if (!option.isEmpty())
                kept.append(option);
        }
        options = std::move(kept);
    }
    return FacilitatorReply(true, text, std::move(options));
}

FacilitatorFrame FacilitatorFrame::partial(QString text)
{
    FacilitatorFrame frame;
    // m_reply stays unset, which is what marks the frame as partial.
    frame.m_text = std::move(text);
    return frame;
}

FacilitatorFrame FacilitatorFrame::finalReply(FacilitatorReply reply)
{
    FacilitatorFrame frame;
    frame.m_reply = std::move(reply);
    return frame;
}

} // namespace qm
