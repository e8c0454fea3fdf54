/*
 * Checks the room code from typed text to picture to sharing. The first tests call RoomCode and
 * RoomCodeFormatter as plain functions on sample inputs. The QR test draws the widget and decodes
 * its pixels with readQr, so it compares what a scanner would get with RoomCode::inviteLink. The
 * card test runs RoomCodeCard in a ScreenWorld with a FakeShare in place of the share service,
 * then looks at the clipboard, the recorded requests and the snack bar.
 */
#include "qr_reader.h"

#include "support/fake_share.h"
#include "support/screen_world.h"

#include "core/widgets/share.h"
#include "core/widgets/snack_bar.h"
#include "features/multiplayer/model/room_code.h"
#include "features/multiplayer/widgets/room_code_view.h"
#include "features/multiplayer/widgets/room_qr_code.h"

#include "qm/testsupport.h"

#include <QVBoxLayout>

#include <QAccessible>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

TEST(RoomCode, normalize_readsTypedAndPastedCodes)
{
    struct Case {
        const char* input;
        const char* normalized;
        bool valid;
    };
    // A prefix before four lone digits gives way to QM-, but a fifth digit means the text is no
    // code. Rejected text still comes back changed, in capitals and without white space: "abc"
    // gives "ABC".
    const std::vector<Case> cases{
        {"  qm-7532 ", "QM-7532", true},
        {"7532", "QM-7532", true},
        {"QM7532", "QM-7532", true},
        {"qm 75 32", "QM-7532", true},
        {"room 7532", "QM-7532", true},
        {"XY-7532", "QM-7532", true},
        {"https://quillmere.app/join?code=qm-7532", "QM-7532", true},
        {"https://quillmere.app/join?code=QM-1234&from=mail", "QM-1234", true},
        {"https://quillmere.app/join", "HTTPS://QUILLMERE.APP/JOIN", false},
        {"753", "753", false},
        {"QM-753", "QM-753", false},
        {"75321", "75321", false},
        {"abc", "ABC", false},
        {"", "", false},
        {"٧٥٣٢", "٧٥٣٢", false}, // digits, but not ASCII ones
        // The invite message this app shares, pasted whole.
        {"Join my QUILLMERE room: QM-7532\nhttps://quillmere.app/join?code=QM-7532", "QM-7532", true},
        {"Join my QUILLMERE room: QM-7532", "QM-7532", true},
        {"Meet at 10:30, room QM-7532", "QM-7532", true},
        {"see https://quillmere.app/join?code=qm-0042 today", "QM-0042", true},
        // Unicode white space is white space inside the text too.
        {"ab\u00a0c", "ABC", false},
        {"QM-75\u200932", "QM-7532", true},
        {"QM-75320 and more", "QM-75320ANDMORE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(RoomCode::normalize(QString::fromUtf8(c.input)), QString::fromUtf8(c.normalized));
        // isValid gets the raw input, not the normalized text, so it must accept a whole pasted
        // message.
        EXPECT_EQ(RoomCode::isValid(QString::fromUtf8(c.input)), c.valid);
    }
}

TEST(RoomCode, inviteLink_holdsTheCanonicalCode)
{
    EXPECT_EQ(RoomCode::inviteLink(QStringLiteral("qm-7532")), QStringLiteral("https://quillmere.app/join?code=QM-7532"));
    // The bare digits gain the prefix on the way into the link, and the leading zeros last through
    // both steps.
    EXPECT_EQ(RoomCode::normalize(RoomCode::inviteLink(QStringLiteral("0042"))), QStringLiteral("QM-0042"));
}

TEST(RoomCodeFormatter, shapesTypingAndPastes)
{
    using V = RoomCodeFormatter::Value;
    // Typing 1 to 5 into the empty field, one key at a time.
    QString shown;
    // Each result becomes the old value of the next edit, as in a live field. The last edit offers
    // "QM-12345" and must give back "QM-1234", the fifth digit dropped.
    for (const QChar digit : QStringLiteral("12345")) {
        const V next = RoomCodeFormatter::formatEditUpdate({shown, int(shown.size())}, {shown + digit, int(shown.size()) + 1});
        EXPECT_EQ(next.cursor, next.text.size());
        shown = next.text;
    }
    EXPECT_EQ(shown, QStringLiteral("QM-1234"));
    // The cursor moves from 1 to 4 because the three characters of the prefix go in before the
    // digit.
    EXPECT_EQ(RoomCodeFormatter::formatEditUpdate({}, {QStringLiteral("7"), 1}), (V{QStringLiteral("QM-7"), 4}));
    // Deleting back to no digit empties the field.
    EXPECT_EQ(RoomCodeFormatter::formatEditUpdate({QStringLiteral("QM-7"), 4}, {QStringLiteral("QM-"), 3}), (V{}));
    EXPECT_EQ(RoomCodeFormatter::formatEditUpdate({QStringLiteral("QM-"), 3}, {QString(), 0}), (V{}));
    // A pasted link, caret in the middle of it, ends with the caret after the code.
    EXPECT_EQ(RoomCodeFormatter::formatEditUpdate({}, {QStringLiteral("https://quillmere.app/join?code=qm-7532"), 5}),
              (V{QStringLiteral("QM-7532"), 7}));
    EXPECT_EQ(RoomCodeFormatter::formatEditUpdate({}, {QStringLiteral("a/7532"), 6}), (V{QStringLiteral("QM-7532"), 7}));
}

TEST(RoomQrCode, rendersTheInviteLinkReadableInByteModeAtLevelL)
{
    // The codes come whole, in lower case and as bare digits, so the widget must make each
    // canonical before it builds the link.
    for (const char* code : {"QM-7532", "qm-0001", "9999"}) {
        SCOPED_TRACE(code);
        RoomQrCode view(QString::fromLatin1(code));
        view.resize(view.sizeHint());
        const QImage picture = view.grab().toImage();
        EXPECT_EQ(picture.size(), QSize(176, 176));
        const std::optional<QrReading> reading = readQr(picture);
        // An assertion that stops the test, since the lines below read through the optional.
        ASSERT_TRUE(reading.has_value());
        EXPECT_EQ(reading->ecLevelBits, 1); // L
        EXPECT_EQ(reading->mode, 4);        // bytes
        EXPECT_EQ(QString::fromUtf8(reading->bytes), RoomCode::inviteLink(QString::fromLatin1(code)));
        // 39 bytes at level L: version 3 is the smallest that holds them.
        EXPECT_EQ(reading->version, 3);
        EXPECT_EQ(view.accessibleName(), QStringLiteral("QR code for room ") + RoomCode::normalize(QString::fromLatin1(code)) +
                                             QStringLiteral(". Others can scan this to join."));
    }
}

TEST(RoomCodeCard, copyAndInvite_withTheClipboardWhereSharingFails)
{
    struct Case {
        const char* name;
        ShareOutcome outcome;
        bool fails;
        bool fallsBack;
    };
    const std::vector<Case> cases{
        {"shared", ShareOutcome::shared, false, false},
        {"dismissed", ShareOutcome::dismissed, false, false},
        {"unavailable", ShareOutcome::unavailable, false, true},
        {"share sheet fails", ShareOutcome::shared, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto share = std::make_shared<FakeShare>();
        // nullopt makes the fake share fail; the outcome in that row is then not used.
        share->answer = c.fails ? std::nullopt : std::optional<ShareOutcome>(c.outcome);
        // Each case builds its own fake and world, so the request count below starts from zero.
        ScreenWorld world({shareServiceProvider.overrideWithValue(std::shared_ptr<ShareService>(share))});
        world.open(QStringLiteral("/"), {});
        auto* card = new RoomCodeCard(world.container(), QStringLiteral("QM-7532"), world.page());
        card->show();
        ScreenWorld::settle();
        // The name spaces the characters out, so a screen reader can spell the code instead of
        // reading it as a word.
        EXPECT_EQ(world.find(QStringLiteral("room_code_text"))->accessibleName(),
                  QStringLiteral("Room code Q M - 7 5 3 2"));
        // COPY, where the room opens, is read inside the group of the code.
        QAccessibleInterface* group = QAccessible::queryAccessibleInterface(card);
        EXPECT_EQ(group->role(), QAccessible::Grouping);
        EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Room code Q M - 7 5 3 2"));
        EXPECT_TRUE(card->isAncestorOf(world.find(QStringLiteral("room_code_copy"))));

        // A marker text, so the check shows that COPY wrote to the clipboard.
        Clipboard::setText(QStringLiteral("before"));
        world.click(QStringLiteral("room_code_copy"));
        ScreenWorld::settle();
        EXPECT_EQ(Clipboard::text(), QStringLiteral("QM-7532"));
        ASSERT_NE(SnackBarHost::of(card)->current(), nullptr);
        EXPECT_EQ(SnackBarHost::of(card)->current()->text(), QStringLiteral("Copied QM-7532"));

        // Put back because COPY has just written the code; where no fallback is due, this marker
        // must still be there after the invite.
        Clipboard::setText(QStringLiteral("before"));
        await(card->invite());
        ScreenWorld::settle();
        ASSERT_EQ(share->requests.size(), 1u);
        EXPECT_EQ(share->requests[0].text,
                  QStringLiteral("Join my QUILLMERE room: QM-7532\nhttps://quillmere.app/join?code=QM-7532"));
        EXPECT_EQ(share->requests[0].subject, QStringLiteral("QUILLMERE room QM-7532"));
        EXPECT_EQ(share->requests[0].anchor.size(), card->size());
        // The fallback copies the link alone, not the whole message that was offered for sharing.
        EXPECT_EQ(Clipboard::text(),
                  c.fallsBack ? QStringLiteral("https://quillmere.app/join?code=QM-7532") : QStringLiteral("before"));
        // Without a fallback nothing is asked of the snack bar, as the one from COPY may still be
        // showing.
        if (c.fallsBack) {
            ASSERT_NE(SnackBarHost::of(card)->current(), nullptr);
            EXPECT_EQ(SnackBarHost::of(card)->current()->text(), QStringLiteral("Invite link copied"));
        }
    }
}

} // namespace
} // namespace qm::test
