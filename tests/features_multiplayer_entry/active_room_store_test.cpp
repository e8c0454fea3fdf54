/*
 * Checks how the active room's id, session type and timer are kept in the preferences, and how
 * looking that room up reacts to the server. Tests write through the store and read back through
 * it or by raw key; the lookup tests set a reply on a responder and then read the active room
 * provider. The stored id decides both which room is asked for and whose choices clear() drops. A
 * room that is over or refused is removed from the store, while a failure that may pass leaves it
 * there.
 */
#include "entry_world.h"

#include "data/providers/preferences_provider.h"
#include "features/multiplayer/data/active_room_store.h"
#include "features/multiplayer/model/team_session_type.h"

#include "qm/prefs.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// Only status and expiry vary. The default expiry is sixteen hours after created_at, so a room
// counts as expired only where a case passes its own time.
QByteArray roomReply(const char* status, const char* expiresAt = "2025-03-08T00:00:00Z")
{
    return QStringLiteral(R"({"id":"room-1","code":"QM-1234","host_id":"u-host","problem":"Leads wait too long",)"
                          R"("status":"%1","created_at":"2025-03-07T08:00:00Z","expires_at":"%2"})")
        .arg(QLatin1String(status), QLatin1String(expiresAt))
        .toUtf8();
}

// Answers the guest sign-in, so it has to be set on the responder before signInAsGuest() is
// called.
const QByteArray kGuestReply =
    R"({"token":"tok-1","user":{"id":"u-1","display_name":"Ann","is_guest":true}})";

class ActiveRoomStoreTest : public ::testing::Test {
protected:
    // Made first: the world's transport points at it.
    std::unique_ptr<Responder> responder = std::make_unique<Responder>();
    EntryWorld entry{responder->baseUrl()};
    ScreenWorld& world = entry.world;

    const ActiveRoomStore& store() { return *world.container().read(activeRoomStoreProvider); }
    qm::Prefs& prefs() { return *world.container().read(preferencesProvider); }
    // The provider can hold an earlier result, so a test that changes only the server's side must
    // invalidate it first.
    std::optional<Room> activeRoom() { return await(world.container().readFuture(activeTeamRoomProvider)); }
};

TEST_F(ActiveRoomStoreTest, writeAndRead_roundTripThroughThePreferences)
{
    EXPECT_EQ(await(store().read()), std::nullopt);
    // There is one active room: the second write replaces the first.
    await(store().write(QStringLiteral("room-a")));
    await(store().write(QStringLiteral("room-b")));
    EXPECT_EQ(await(store().read()), QStringLiteral("room-b"));
    EXPECT_EQ(prefs().getString(QStringLiteral("team.active_room_id")), QStringLiteral("room-b"));

    // The key ends in the room's id, so one room's type does not overwrite another's.
    await(store().writeSessionType(QStringLiteral("room-b"), QStringLiteral("deep")));
    EXPECT_EQ(prefs().getString(QStringLiteral("team.session_type.room-b")), QStringLiteral("deep"));
    EXPECT_EQ(TeamSessionTypeX::parse(await(store().readSessionType(QStringLiteral("room-b")))), TeamSessionType::deep);
    // A room this device did not create has no type: the lobby plays standard.
    EXPECT_EQ(await(store().readSessionType(QStringLiteral("room-x"))), std::nullopt);
    EXPECT_EQ(TeamSessionTypeX::parse(await(store().readSessionType(QStringLiteral("room-x")))),
              TeamSessionType::standard);

    await(store().writeTimer(QStringLiteral("room-b"), TeamTimer::none));
    // TeamTimer::none is a stored choice. It differs from nullopt, which means that nothing was
    // stored for the room.
    EXPECT_EQ(await(store().readTimer(QStringLiteral("room-b"))), TeamTimer::none);
    EXPECT_EQ(await(store().readTimer(QStringLiteral("room-x"))), std::nullopt);

    // Another instance over the same preferences sees the same.
    const ActiveRoomStore other([this] { return world.container().read(preferencesProvider); });
    EXPECT_EQ(await(other.read()), QStringLiteral("room-b"));
}

TEST_F(ActiveRoomStoreTest, emptyTexts_readAsMissing)
{
    // Written past the store to get keys that exist but hold no text; a key being present is not
    // enough to count as a value.
    prefs().setString(QStringLiteral("team.active_room_id"), QString());
    prefs().setString(QStringLiteral("team.session_type.room-a"), QString());
    EXPECT_EQ(await(store().read()), std::nullopt);
    EXPECT_EQ(await(store().readSessionType(QStringLiteral("room-a"))), std::nullopt);
}

TEST_F(ActiveRoomStoreTest, clear_forgetsOnlyTheActiveRoomsChoices)
{
    await(store().write(QStringLiteral("room-a")));
    await(store().writeSessionType(QStringLiteral("room-a"), QStringLiteral("quick")));
    await(store().writeTimer(QStringLiteral("room-a"), TeamTimer::oneMinute));
    // room-b takes over as the active room, while the choices of room-a stay stored under their
    // own keys.
    await(store().write(QStringLiteral("room-b")));
    await(store().writeSessionType(QStringLiteral("room-b"), QStringLiteral("deep")));
    await(store().writeTimer(QStringLiteral("room-b"), TeamTimer::threeMinutes));

    // The stored id tells clear() whose choices to drop, so the second call below, with no id
    // left, has no room to act on.
    await(store().clear());
    EXPECT_EQ(await(store().read()), std::nullopt);
    // The key itself must be gone; read() alone could not tell that from an empty text.
    EXPECT_FALSE(prefs().contains(QStringLiteral("team.active_room_id")));
    EXPECT_EQ(await(store().readSessionType(QStringLiteral("room-b"))), std::nullopt);
    EXPECT_EQ(await(store().readTimer(QStringLiteral("room-b"))), std::nullopt);
    EXPECT_EQ(await(store().readSessionType(QStringLiteral("room-a"))), QStringLiteral("quick"));
    EXPECT_EQ(await(store().readTimer(QStringLiteral("room-a"))), TeamTimer::oneMinute);

    // With nothing stored, clear leaves every room's choices alone.
    await(store().clear());
    EXPECT_EQ(await(store().readSessionType(QStringLiteral("room-a"))), QStringLiteral("quick"));
}

TEST_F(ActiveRoomStoreTest, signedOut_yieldsNothingWithoutAskingTheServer)
{
    await(store().write(QStringLiteral("room-1")));
    // Without a sign-in the stored id is not looked up, but it is kept.
    EXPECT_EQ(activeRoom(), std::nullopt);
    EXPECT_TRUE(responder->requests().empty());
    EXPECT_EQ(await(store().read()), QStringLiteral("room-1"));
}

TEST_F(ActiveRoomStoreTest, lookup_offersLiveRoomsAndForgetsGoneOnes)
{
    // offered means the provider yields the room, forgotten that its id and choices are dropped.
    // Both false is the state between: nothing to show now, but kept for another try.
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        bool offered;
        bool forgotten;
    };
    // Finished, closed, expired, 404 and 403 settle that the room is gone for this user. A 500 or
    // a body without the room's fields settles nothing, so the id stays. The expired case still
    // says lobby, so there the expiry time decides over the status.
    const std::vector<Case> cases{
        {"lobby", 200, roomReply("lobby"), true, false},
        {"active", 200, roomReply("active"), true, false},
        {"paused", 200, roomReply("paused"), true, false},
        {"finished", 200, roomReply("finished"), false, true},
        {"closed", 200, roomReply("closed"), false, true},
        {"expired", 200, roomReply("lobby", "2025-03-07T07:59:00Z"), false, true},
        {"unknown to the server", 404, R"({"error":"room not found"})", false, true},
        {"refused by the server", 403, R"({"error":"not a member"})", false, true},
        {"server failure", 500, R"({"error":"boom"})", false, false},
        {"reply that is no room", 200, R"({"id":"room-1"})", false, false},
    };
    // The sign-in goes through the same responder, so its reply comes first and each case then
    // replaces it.
    responder->reply(200, kGuestReply);
    entry.signInAsGuest(QStringLiteral("Ann"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored anew for each case, because a case that forgets the room removes both entries.
        await(store().write(QStringLiteral("room-1")));
        await(store().writeSessionType(QStringLiteral("room-1"), QStringLiteral("quick")));
        responder->reply(c.status, c.body);
        // Comes after the new reply is set, so the fresh lookup cannot meet the reply of the case
        // before.
        world.container().invalidate(activeTeamRoomProvider);

        const std::optional<Room> room = activeRoom();
        // Shows that the server was asked for the stored id. The store is checked only after this
        // lookup, since the lookup is what forgets a room.
        EXPECT_EQ(responder->last().target, QByteArray("/rooms/room-1"));
        EXPECT_EQ(room.has_value(), c.offered);
        if (room) {
            EXPECT_EQ(room->code(), QStringLiteral("QM-1234"));
        }
        EXPECT_EQ(await(store().read()).has_value(), !c.forgotten);
        EXPECT_EQ(await(store().readSessionType(QStringLiteral("room-1"))).has_value(), !c.forgotten);
    }
}

TEST_F(ActiveRoomStoreTest, aWriteAndAClear_refreshTheActiveRoom_withoutTheWriterAsking)
{
    responder->reply(200, kGuestReply);
    entry.signInAsGuest(QStringLiteral("Ann"));
    // This read leaves the provider with an empty result. If write() did not refresh it, the read
    // after the write would return that same nothing.
    EXPECT_EQ(activeRoom(), std::nullopt);

    responder->reply(200, roomReply("lobby"));
    // No invalidate call follows, as the write itself must cause the new lookup. The room reply is
    // already in place for it.
    await(store().write(QStringLiteral("room-1")));
    const std::optional<Room> room = activeRoom();
    ASSERT_TRUE(room.has_value());
    EXPECT_EQ(room->code(), QStringLiteral("QM-1234"));

    await(store().clear());
    EXPECT_EQ(activeRoom(), std::nullopt);
}

TEST_F(ActiveRoomStoreTest, unreachableServer_keepsTheStoredRoomForTheNextTry)
{
    responder->reply(200, kGuestReply);
    entry.signInAsGuest(QStringLiteral("Ann"));
    await(store().write(QStringLiteral("room-1")));
    // Nothing answers at that address any more, while the sign-in and the stored id remain. The
    // lookup then yields nullopt and must not treat silence as a room that is gone.
    responder.reset();
    world.container().invalidate(activeTeamRoomProvider);
    EXPECT_EQ(activeRoom(), std::nullopt);
    EXPECT_EQ(await(store().read()), QStringLiteral("room-1"));
}

} // namespace
} // namespace qm::test
