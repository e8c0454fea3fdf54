/*
 * Reads the progress of a team close leniently and gives it a text form, a hash and an equality.
 * The state reader hands the elements of "acks" one at a time to the ack reader and keeps those
 * that come back with a value. Both the reader and direct construction end in the constructor that
 * takes Fields, which makes sure the draft is an object. Hash and equality are written by hand
 * here and must cover the same fields.
 */
#include "domain/models/team_close_state.h"

#include "domain/models/record_text.h"

#include <QStringList>

namespace qm {

namespace {

// Accepts a present value of any JSON type through its text form, so an odd type in a minor field
// does not lose the whole record.
std::optional<QString> textFormOf(const qm::Json& object, std::string_view key)
{
    const qm::Json* value = qm::json::presentValue(object, key);
    return value ? std::optional<QString>(qm::json::textForm(*value)) : std::nullopt;
}

} // namespace

std::optional<TeamCloseAck> TeamCloseAck::tryFromJson(const qm::Json& value)
{
    namespace j = qm::json;
    if (!value.is_object())
        return std::nullopt;
    const qm::Json* userId = j::presentValue(value, "user_id");
    const qm::Json* page = j::presentValue(value, "page");
    // Without a member and a page an answer cannot be placed, so it is refused rather than filled
    // with defaults.
    if (!userId || !userId->is_string() || !page || !page->is_string())
        return std::nullopt;
    const qm::Json* agree = j::presentValue(value, "agree");
    // A missing "agree", the number 1 and the text "true" all read as false, so agreement is never
    // inferred.
    return TeamCloseAck({
        .userId = qm::textOf(*userId),
        .page = qm::textOf(*page),
        .agree = agree && agree->is_boolean() && agree->get<bool>(),
        .note = textFormOf(value, "note").value_or(QString()),
    });
}

QString TeamCloseAck::toText() const
{
    return RecordText(u"TeamCloseAck")
        .field(u"userId", m_fields.userId)
        .field(u"page", m_fields.page)
        .field(u"agree", m_fields.agree)
        .field(u"note", m_fields.note)
        .done();
}

std::size_t TeamCloseAck::hash() const
{
    return hashValues(m_fields.userId, m_fields.page, m_fields.agree, m_fields.note);
}

TeamCloseState::TeamCloseState(Fields fields) : m_fields(std::move(fields))
{
    // Keeps the rule that hasDraft() relies on when it asks whether the draft is empty: a null,
    // list or text passed in becomes an empty object.
    if (!m_fields.draft.is_object())
        m_fields.draft = qm::Json::object();
}

std::optional<TeamCloseState> TeamCloseState::tryFromJson(const qm::Json& value)
{
    namespace j = qm::json;
    if (!value.is_object())
        return std::nullopt;
    Fields fields;
    if (const qm::Json* draft = j::presentValue(value, "draft"); draft && draft->is_object())
        fields.draft = *draft;
    fields.page = textFormOf(value, "page").value_or(QString());
    fields.updatedBy = textFormOf(value, "updated_by");
    // Only the presence of the time counts; its value is not kept.
    fields.closed = j::presentValue(value, "closed_at") != nullptr;
    // A refused element is dropped and the rest stay in order. Repeated answers by one member to
    // one page are all kept.
    for (const qm::Json& element : j::optionalList(value, "acks")) {
        if (auto ack = TeamCloseAck::tryFromJson(element))
            fields.acks.append(std::move(*ack));
    }
    return TeamCloseState(std::move(fields));
}

QString TeamCloseState::toText() const
{
    QStringList acks;
    for (const TeamCloseAck& ack : m_fields.acks)
        acks.append(ack.toText());
    return RecordText(u"TeamCloseState")
        .field(u"draft", m_fields.draft)
        .field(u"page", m_fields.page)
        .field(u"updatedBy", m_fields.updatedBy)
        .field(u"closed", m_fields.closed)
        .field(u"acks", acks)
        .done();
}

std::size_t TeamCloseState::hash() const
{
    // The draft's hash has to ignore key order, because equality does and equal states must hash
    // alike.
    std::size_t seed = hashValues(m_fields.draft, m_fields.page, m_fields.updatedBy, m_fields.closed);
    for (const TeamCloseAck& ack : m_fields.acks)
        seed = hashCombine(seed, ack.hash());
    return seed;
}

// Fields has no equality of its own because the draft needs jsonEquals, so a new field must be
// added here by hand.
bool operator==(const TeamCloseState& a, const TeamCloseState& b)
{
    return qm::jsonEquals(a.m_fields.draft, b.m_fields.draft) && a.m_fields.page == b.m_fields.page
        && a.m_fields.updatedBy == b.m_fields.updatedBy && a.m_fields.closed == b.m_fields.closed
        && a.m_fields.acks == b.m_fields.acks;
}

} // namespace qm
