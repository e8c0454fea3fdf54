#pragma once
// A reader of many JSON objects of one shape in turn, such as a box's stored
// records: each text is read into the one document the reader keeps, whose
// members take the new values in place when the text has the keys of the
// text before it in the same order, so that reading a record allocates
// nothing for the document. Anything else (other keys, objects within,
// lists of lists, invalid text) is read as parseJson reads it, with its
// errors.

#include "qm/json.h"

#include <string_view>

namespace qm {

class JsonObjectReader {
public:
    // What parseJson(utf8) gives, valid until the next read.
    const Json& read(std::string_view utf8);

private:
    Json m_document;
};

} // namespace qm
