#pragma once
// Room codes as the server gives them ("QM-" and four digits), the tolerant
// reading of whatever a user types or pastes (a bare number, stray spaces, a
// whole invite link), the invite link of a code, and the input rule of the
// code field.

#include <QString>

namespace qm {

struct RoomCode {
    // The service's public web address, where invite links point (not the API).
    static constexpr const char* kInviteBaseUrl = "https://quillmere.app";

    // The best canonical reading: the code parameter of a link, else the text;
    // exactly four ASCII digits in it give "QM-" and the digits, anything else
    // the text in upper case without white space. Never fails.
    static QString normalize(const QString& text);
    // Whether the normalized text is "QM-" and exactly four ASCII digits.
    static bool isValid(const QString& text);
    // "<base>/join?code=" and the normalized code.
    static QString inviteLink(const QString& code);
};

// What the code field shows after an edit: the caret goes, collapsed, to the end.
struct RoomCodeFormatter {
    struct Value {
        QString text;
        int cursor = 0;
        bool operator==(const Value&) const = default;
    };
    // A paste (more than 8 characters, or one holding "/" or "?") is
    // normalized; typing keeps the first four digits after "QM-".
    static Value formatEditUpdate(const Value& previous, const Value& next);
};

} // namespace qm
