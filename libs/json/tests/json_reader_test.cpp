#include "qm/json_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What parseJson makes of the text: its document's text (keys in order), or
// the error it throws.
std::string parsed(const std::string& text)
{
    try {
        return qm::parseJson(std::string_view(text)).dump();
    } catch (const qm::DecodeError& error) {
        return "DecodeError: " + error.message().toStdString();
    }
}

std::string readBy(qm::JsonObjectReader& reader, const std::string& text)
{
    try {
        return reader.read(text).dump();
    } catch (const qm::DecodeError& error) {
        return "DecodeError: " + error.message().toStdString();
    }
}

// One reader takes the texts in turn, each read as parseJson reads it alone:
// the document of the text before never shows through, whatever changed.
TEST(JsonObjectReader, readsEachTextAsParseJsonDoesWhateverCameBefore)
{
    const std::vector<std::string> texts = {
        R"({"id":"a1","text":"first","pinned":false,"n":1})",
        R"({"id":"a2","text":"second, longer than the first one was","pinned":true,"n":2})",
        // The same keys with values of other kinds.
        R"({"id":null,"text":7,"pinned":"yes","n":-1.5})",
        R"({"id":"a3","text":"ห้อง \"สอง\" \u0E01\n","pinned":false,"n":18446744073709551615})",
        // A shorter text in the place of a longer one.
        R"({"id":"a4","text":"","pinned":false,"n":0})",
        // One key fewer, one key more, another order.
        R"({"id":"b1","text":"x","pinned":false})",
        R"({"id":"b1","text":"x","pinned":false,"n":3,"extra":true})",
        R"({"text":"x","id":"b2","pinned":false,"n":3,"extra":true})",
        // A key twice: the later value under the first place, as parseJson keeps it.
        R"({"text":"x","id":"b2","text":"y","n":3,"extra":true})",
        R"({"text":"x","id":"b2","pinned":false,"n":3,"extra":true,"text":"z"})",
        // Lists, longer and shorter, and nested values.
        R"({"text":"x","id":"b3","pinned":false,"n":["p","q","r"],"extra":true})",
        R"({"text":"x","id":"b3","pinned":false,"n":["s",2,null,"a much longer text than before"],"extra":true})",
        R"({"text":"x","id":"b3","pinned":false,"n":[],"extra":true})",
        R"({"text":"x","id":"b3","pinned":false,"n":["t"],"extra":[1]})",
        R"({"text":"x","id":"b3","pinned":false,"n":[["u"]],"extra":[1]})",
        R"({"text":"x","id":"b3","pinned":false,"n":"v","extra":[1]})",
        R"({"text":"x","id":"b3","pinned":false,"n":[1,2],"extra":{"a":"b"}})",
        R"({"text":"x","id":"b4","pinned":false,"n":[3],"extra":{"a":"c"}})",
        // Not JSON, then texts that are not objects, then the shape again.
        R"({"text":"x","id":"b5","pinned":false,"n":3,"extra":tru})",
        R"({"text":"x","id":"b5","pinned":false,"n":3,"extra":true} trailing)",
        R"({"text":"x","id":"b6","pinned":false,"n":3,"extra":true})",
        R"(["text","x"])",
        R"("text")",
        R"({})",
        R"({"text":"x","id":"b7","pinned":false,"n":3,"extra":true})",
        R"({"text":"x","id":"b8","pinned":false,"n":3,"extra":true})",
        "",
        R"({"text":"x","id":"b9","pinned":false,"n":3,"extra":true})",
    };
    qm::JsonObjectReader reader;
    for (const std::string& text : texts)
        EXPECT_EQ(readBy(reader, text), parsed(text)) << text;
}

} // namespace
