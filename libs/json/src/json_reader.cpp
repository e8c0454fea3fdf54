#include "qm/json_reader.h"

#include <cstdint>
#include <string>
#include <utility>

namespace qm {

namespace {

// Takes the parser's events for an object whose keys are those of the
// document, in its order, with values that are scalars or lists of scalars,
// and writes each value over the one it replaces. Gives up (false) on
// anything else, leaving the document part written.
class InPlace {
public:
    explicit InPlace(Json& document) : m_members(document.get_ref<Json::object_t&>()) {}

    bool done() const { return m_closed && m_next == m_members.size(); }

    bool null() { return take(nullptr); }
    bool boolean(bool value) { return take(value); }
    bool number_integer(Json::number_integer_t value) { return take(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return take(value); }
    bool number_float(Json::number_float_t value, const std::string&) { return take(value); }
    bool string(std::string& value)
    {
        Json* const into = target();
        if (!into)
            return false;
        if (into->is_string())
            into->get_ref<std::string&>().assign(value);
        else
            *into = value;
        return true;
    }
    bool binary(Json::binary_t&) { return false; }
    bool start_object(std::size_t)
    {
        if (m_open)
            return false;
        m_open = true;
        return true;
    }
    bool key(std::string& key)
    {
        if (m_next >= m_members.size())
            return false;
        auto& member = *(m_members.begin() + std::ptrdiff_t(m_next));
        if (member.first != key)
            return false;
        m_value = &member.second;
        ++m_next;
        return true;
    }
    bool end_object()
    {
        m_closed = true;
        return true;
    }
    bool start_array(std::size_t)
    {
        if (m_list || !m_value)
            return false;
        if (!m_value->is_array())
            *m_value = Json::array();
        m_list = &m_value->get_ref<Json::array_t&>();
        m_listNext = 0;
        m_value = nullptr;
        return true;
    }
    bool end_array()
    {
        if (!m_list)
            return false;
        m_list->resize(m_listNext);
        m_list = nullptr;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // Where the next value goes: the member whose key came last, or the
    // next element of the list being read.
    Json* target()
    {
        if (m_list) {
            if (m_listNext == m_list->size())
                m_list->emplace_back();
            return &(*m_list)[m_listNext++];
        }
        return std::exchange(m_value, nullptr);
    }
    template <typename T>
    bool take(T value)
    {
        Json* const into = target();
        if (!into)
            return false;
        *into = value;
        return true;
    }

    Json::object_t& m_members;
    std::size_t m_next = 0;
    Json* m_value = nullptr;
    Json::array_t* m_list = nullptr;
    std::size_t m_listNext = 0;
    bool m_open = false;
    bool m_closed = false;
};

} // namespace

const Json& JsonObjectReader::read(std::string_view utf8)
{
    if (m_document.is_object() && !m_document.empty()) {
        InPlace events(m_document);
        if (Json::sax_parse(utf8.begin(), utf8.end(), &events) && events.done())
            return m_document;
    }
    // The document is left empty while the text is read the long way, so
    // that a text that does not parse leaves nothing half written behind.
    m_document = Json();
    m_document = parseJson(utf8);
    return m_document;
}

} // namespace qm
