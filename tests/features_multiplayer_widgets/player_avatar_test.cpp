// The shared player views: initials by user-perceived character, the colour
// of a user id, the tile's status and spoken line, and the submitted
// progress at its edges.

#include "core/theme/app_palette.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/progress.h"
#include "features/multiplayer/widgets/error_note.h"
#include "features/multiplayer/widgets/player_avatar.h"
#include "features/multiplayer/widgets/player_tile.h"
#include "features/multiplayer/widgets/submitted_dots.h"
#include "features/multiplayer/widgets/submitted_progress.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// The defaults describe a connected player who is not ready, so a test names just what differs
// from that.
RoomMember member(const QString& userId, const QString& name, RoomRole role = RoomRole::player, bool ready = false,
                  bool connected = true)
{
    return RoomMember({.roomId = QStringLiteral("room-1"),
                       .userId = userId,
                       .displayName = name,
                       .role = role,
                       .isReady = ready,
                       .isConnected = connected});
}

TEST(PlayerAvatar, initialsTakeWholeUserPerceivedCharacters)
{
    struct Case {
        const char* why;
        QString name;
        QString initials;
    };
    // One word gives its first two characters, several give the first of the first and of the last
    // word, and the result is upper-cased: "blue" is BL, "blue sky team" is BT. Characters here
    // are grapheme clusters, not QChars. The thumb with its skin tone is four code units and must
    // come out whole; taking one unit would leave half a surrogate pair. A name that is a single
    // cluster gives one initial, not a repeated one.
    const std::vector<Case> cases{
        {"one word, blanks around", QStringLiteral("  blue  "), QStringLiteral("BL")},
        {"three words: first and last", QStringLiteral("blue sky team"), QStringLiteral("BT")},
        {"runs of white space", QStringLiteral("ana\t \nbell"), QStringLiteral("AB")},
        {"a no-break space parts words", QStringLiteral("Ana\u00a0Lima"), QStringLiteral("AL")},
        {"an ideographic space parts words", QStringLiteral("Ana\u3000Lima"), QStringLiteral("AL")},
        {"empty", QString(), QStringLiteral("?")},
        {"blank", QStringLiteral("   "), QStringLiteral("?")},
        {"one letter", QStringLiteral("a"), QStringLiteral("A")},
        {"one letter words", QStringLiteral("a b"), QStringLiteral("AB")},
        // ก + the vowel sign ุ is one character, as is ส + ้; the marks stay on.
        {"Thai combining marks", QStringLiteral("กุ้ง"), QStringLiteral("กุ้ง")},
        {"Thai two words", QStringLiteral("สุดา ใจดี"), QStringLiteral("สุใ")},
        {"Thai with a tone mark first", QStringLiteral("น้ำ"), QStringLiteral("น้ำ")},
        {"emoji alone", QStringLiteral("🦊"), QStringLiteral("🦊")},
        {"emoji with a skin tone", QStringLiteral("👍🏽 Kai"), QStringLiteral("👍🏽K")},
        {"a family emoji joined by ZWJ", QStringLiteral("👨‍👩‍👧x"), QStringLiteral("👨‍👩‍👧X")},
        {"a flag", QStringLiteral("🇹🇭 team"), QStringLiteral("🇹🇭T")},
        {"a combining accent", QStringLiteral("e\u0301mile"), QStringLiteral("E\u0301M")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayerAvatar::initials(c.name), c.initials) << c.why;
}

TEST(PlayerAvatar, colourFollowsTheUserIdOnly)
{
    const AppPalette& light = AppPalette::light();
    // An empty id is not hashed but gets the muted ink, which differs by theme; hashed colours do
    // not.
    EXPECT_EQ(PlayerAvatar::colorFor(QString(), light), light.inkMuted);
    EXPECT_EQ(PlayerAvatar::colorFor(QString(), AppPalette::dark()), AppPalette::dark().inkMuted);
    // (7 * 31 + 97) & 0xFFFF = 314; 314 mod 5 = 4: red.
    EXPECT_EQ(PlayerAvatar::colorFor(QStringLiteral("a"), light), QColor::fromRgba(0xFFDC2626));
    // (7 * 31 + 98) = 315, mod 5 = 0: yellow; "c" 316 mod 5 = 1: blue.
    EXPECT_EQ(PlayerAvatar::colorFor(QStringLiteral("b"), light), QColor::fromRgba(0xFFF2B705));
    EXPECT_EQ(PlayerAvatar::colorFor(QStringLiteral("c"), light), QColor::fromRgba(0xFF2563EB));
    // The hash wraps at 16 bits: a long id still lands on the palette.
    const QString longId = QStringLiteral("user-").repeated(40);
    // The same hash worked out independently: start at 7, multiply by 31, add the code unit, keep
    // 16 bits. Masking inside the loop keeps the value small, at most 65535 * 31 + 65535 before
    // each mask, so the 32-bit product cannot overflow over the 200 units of this id.
    quint32 h = 7;
    for (QChar unit : longId)
        h = (h * 31 + unit.unicode()) & 0xFFFF;
    // The order is part of the rule, since the remainder is the index: "b" above gives 0 and the
    // first colour, "a" gives 4 and the last. Moving an entry would change the colour of existing
    // users.
    const std::array<QRgb, 5> colours{0xFFF2B705, 0xFF2563EB, 0xFF7C3AED, 0xFF16A34A, 0xFFDC2626};
    EXPECT_EQ(PlayerAvatar::colorFor(longId, light), QColor::fromRgba(colours[h % 5]));
    // The same id in both themes, and every time.
    EXPECT_EQ(PlayerAvatar::colorFor(longId, AppPalette::dark()), PlayerAvatar::colorFor(longId, light));
}

// The fallback to the name "Player" happens before the initials are taken, so a blank name shows
// PL. The static initials() knows nothing of it and answers "?" for the same blank.
TEST(PlayerAvatar, blankNameShowsPlayerInitials)
{
    PlayerAvatar avatar(member(QStringLiteral("u1"), QStringLiteral("  ")));
    EXPECT_EQ(avatar.shownInitials(), QStringLiteral("PL"));
}

TEST(PlayerTile, statusAndSpokenLine)
{
    struct Case {
        const char* why;
        RoomMember member;
        bool isMe;
        QString name;
        QString status;
        QString spoken;
    };
    // The status is decided in a fixed order: disconnected first, then ready for a host or a
    // member who pressed ready, otherwise not ready. The spoken line joins the name, "Host" for a
    // host, and the status, each closed by a full stop. Trimming serves only to find out whether a
    // name is blank: " Som " keeps its blanks, even when spoken.
    const std::vector<Case> cases{
        {"a ready host, me", member(QStringLiteral("h"), QStringLiteral("Hana"), RoomRole::host, true), true,
         QStringLiteral("Hana (you)"), QStringLiteral("Ready"), QStringLiteral("Hana (you). Host. Ready.")},
        // The host never presses ready and counts as ready.
        {"a host who never pressed ready", member(QStringLiteral("h"), QStringLiteral("Hana"), RoomRole::host), false,
         QStringLiteral("Hana"), QStringLiteral("Ready"), QStringLiteral("Hana. Host. Ready.")},
        {"a player not ready", member(QStringLiteral("p"), QStringLiteral("Pim")), false, QStringLiteral("Pim"),
         QStringLiteral("Not ready"), QStringLiteral("Pim. Not ready.")},
        {"disconnected comes before ready",
         member(QStringLiteral("k"), QStringLiteral("Kit"), RoomRole::player, true, false), false,
         QStringLiteral("Kit"), QStringLiteral("Disconnected"), QStringLiteral("Kit. Disconnected.")},
        {"a blank name", member(QStringLiteral("b"), QStringLiteral(" ")), false, QStringLiteral("Player"),
         QStringLiteral("Not ready"), QStringLiteral("Player. Not ready.")},
        {"a name kept as stored", member(QStringLiteral("s"), QStringLiteral(" Som ")), false, QStringLiteral(" Som "),
         QStringLiteral("Not ready"), QStringLiteral(" Som . Not ready.")},
    };
    for (const Case& c : cases) {
        PlayerTile tile(c.member, c.isMe);
        EXPECT_EQ(tile.shownName(), c.name) << c.why;
        EXPECT_EQ(tile.findChild<KitText*>(QStringLiteral("player_name"))->text(), c.name) << c.why;
        EXPECT_EQ(tile.findChild<KitText*>(QStringLiteral("player_status"))->text(), c.status) << c.why;
        EXPECT_EQ(tile.accessibleLabel(), c.spoken) << c.why;
        // Checks both directions, so a chip on an ordinary player fails as well.
        EXPECT_EQ(tile.findChild<QWidget*>(QStringLiteral("player_host_chip")) != nullptr,
                  c.member.role() == RoomRole::host)
            << c.why;
    }
}

TEST(PlayerTile, aDisconnectedReadyMemberKeepsTheReadyBadgeOnADimmedAvatar)
{
    PlayerTile tile(member(QStringLiteral("k"), QStringLiteral("Kit"), RoomRole::player, true, false), false);
    auto* avatar = tile.findChild<PlayerAvatar*>(QStringLiteral("player_avatar"));
    ASSERT_NE(avatar, nullptr);
    // The avatar still gets the true ready flag; it is the tile's text that puts the lost
    // connection first.
    EXPECT_TRUE(avatar->member().isReady());
    EXPECT_FALSE(avatar->member().isConnected());
    // Dimming the circle must leave the badge at full strength: the badge's
    // green is painted as it is, the fill only at 45 %.
    avatar->resize(avatar->sizeHint());
    // White below the avatar gives the half-transparent fill a known colour to blend with.
    QImage picture(avatar->size(), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    // DrawChildren without the window background keeps the white of the picture around and under
    // the painted circle.
    avatar->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    // Measured from the bottom right corner, where the badge sits, so it depends on the size set
    // from sizeHint above.
    const QColor badge = picture.pixelColor(avatar->width() - 10, avatar->height() - 15);
    EXPECT_EQ(badge, QColor::fromRgba(0xFF16A34A));
    const QColor fill = picture.pixelColor(14, avatar->height() / 2);
    // At 45 % over white the colour must get lighter. The id "k" hashes to 324, remainder 4, which
    // is red; its green channel of 38 becomes about 0.45 * 38 + 0.55 * 255 = 157.
    EXPECT_GT(fill.lightness(), PlayerAvatar::colorFor(QStringLiteral("k"), AppPalette::light()).lightness());
}

// Tile and avatar each show readiness, one in words and one in paint. Both must treat a host as
// ready without a press, or the tile would say "Ready" beside an avatar with no ring.
TEST(PlayerAvatar, theReadyRingAndBadgeFollowTheTilesStatus)
{
    struct Case {
        const char* why;
        RoomMember member;
        bool ringed;
    };
    const std::vector<Case> cases{
        {"a host who never pressed ready", member(QStringLiteral("h"), QStringLiteral("Hana"), RoomRole::host), true},
        {"a ready player", member(QStringLiteral("p"), QStringLiteral("Pim"), RoomRole::player, true), true},
        {"a player not ready", member(QStringLiteral("n"), QStringLiteral("Nok")), false},
    };
    const AppPalette& light = AppPalette::light();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PlayerTile tile(c.member, false);
        EXPECT_EQ(tile.findChild<KitText*>(QStringLiteral("player_status"))->text(),
                  c.ringed ? QStringLiteral("Ready") : QStringLiteral("Not ready"));
        auto* avatar = tile.findChild<PlayerAvatar*>(QStringLiteral("player_avatar"));
        ASSERT_NE(avatar, nullptr);
        // The tile was never shown, so no layout has sized the avatar; the sample points below
        // need its natural size.
        avatar->resize(avatar->sizeHint());
        QImage picture(avatar->size(), QImage::Format_ARGB32);
        picture.fill(Qt::white);
        avatar->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        // The green badge at the bottom right, and the ring: 2 px of ink on
        // the circle's left edge, where a bare avatar has 1 px of border.
        EXPECT_EQ(picture.pixelColor(avatar->width() - 10, avatar->height() - 15) == QColor::fromRgba(0xFF16A34A),
                  c.ringed);
        const int middle = avatar->height() / 2;
        const int left = 2; // the circle starts inside the badges' overhang
        // The second pixel of the circle tells the two apart: with the ring it is still ink,
        // without it the 1 px border has ended and the fill begins.
        const QColor inner = picture.pixelColor(left + 1, middle);
        const QColor fill = PlayerAvatar::colorFor(c.member.userId(), light);
        // Compared with the member's own fill, because each id here has another colour. The margin
        // of 40 leaves room for a smoothed edge, so a slightly darker pixel is not taken for a
        // ring.
        EXPECT_EQ(inner.lightness() < fill.lightness() - 40, c.ringed) << inner.name().toStdString();
    }
}

TEST(SubmittedProgress, fractionLabelsAndBar)
{
    struct Case {
        int submitted;
        int total;
        qreal fraction;
        QString compactSpoken;
        QString fullSpoken;
    };
    // The fraction is held between 0 and 1, but the words keep the numbers as given: 5 of 4 fills
    // the bar to 1 and still says "5 of 4". With a total of 0 the fraction is 0, so there is no
    // division by zero.
    const std::vector<Case> cases{
        {0, 0, 0, QStringLiteral("Players submitted: 0 of 0"), QStringLiteral("0 of 0 players have submitted.")},
        {2, 4, 0.5, QStringLiteral("Players submitted: 2 of 4"), QStringLiteral("2 of 4 players have submitted.")},
        {5, 4, 1, QStringLiteral("Players submitted: 5 of 4"), QStringLiteral("5 of 4 players have submitted.")},
        {-1, 3, 0, QStringLiteral("Players submitted: -1 of 3"), QStringLiteral("-1 of 3 players have submitted.")},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(SubmittedProgress::fraction(c.submitted, c.total), c.fraction);
        SubmittedProgress compact(c.submitted, c.total, true);
        EXPECT_EQ(compact.objectName(), QStringLiteral("submitted_progress"));
        EXPECT_EQ(compact.spokenLabel(), c.compactSpoken);
        // The visible compact text uses a slash where the spoken one says "of".
        EXPECT_EQ(compact.findChild<KitText*>(QStringLiteral("submitted_progress_text"))->text(),
                  QStringLiteral("Players submitted: ") + QString::number(c.submitted) + QStringLiteral(" / ") +
                      QString::number(c.total));
        // The compact form has no bar at all, so callers must expect null from bar().
        EXPECT_EQ(compact.bar(), nullptr);
        SubmittedProgress full(c.submitted, c.total, false);
        EXPECT_EQ(full.spokenLabel(), c.fullSpoken);
        ASSERT_NE(full.bar(), nullptr);
        // The bar gets the limited fraction, not the raw quotient, which would be 1.25 for 5 of 4.
        EXPECT_DOUBLE_EQ(full.bar()->value(), c.fraction);
    }
}

// What the window's announcer says: the shared widgets speak through it, the
// one voice screen readers hear.
TEST(TeamAnnouncements, aNewCountAndAnErrorAreSaid)
{
    QWidget window;
    window.show();
    auto* progress = new SubmittedProgress(1, 4, false, &window);
    // A child added to a window that is already visible stays unseen until it is shown itself.
    progress->show();
    EXPECT_EQ(Accessibility::lastAnnouncement(&window), QStringLiteral("1 of 4 players have submitted."));
    // The screen builds it again for the next count.
    delete progress;
    (new SubmittedProgress(2, 4, false, &window))->show();
    // A freshly built widget speaks when it is shown, so replacing the old one is enough to have
    // the new count said.
    EXPECT_EQ(Accessibility::lastAnnouncement(&window), QStringLiteral("2 of 4 players have submitted."));

    // The waiting view's dots under the progress: one count, said once.
    const int said = Accessibility::announcementCount(&window);
    (new SubmittedDots(2, 4, &window))->show();
    // The number of announcements is compared, not the last text, because saying the same sentence
    // twice would leave that text unchanged.
    EXPECT_EQ(Accessibility::announcementCount(&window), said);

    // The error comes later, from a press of its own.
    QApplication::processEvents();
    auto* note = new ErrorNote(&window);
    // The note was created without a message; setting one is what makes it speak.
    note->setMessage(QStringLiteral("Wrong email or password."));
    EXPECT_EQ(Accessibility::lastAnnouncement(&window), QStringLiteral("Wrong email or password."));
}

TEST(SubmittedDots, fillsTheFirstSubmittedDots)
{
    SubmittedDots dots(2, 4);
    EXPECT_EQ(dots.dotCount(), 4);
    EXPECT_EQ(dots.filledCount(), 2);
    // The height depends on the width, so the width is fixed first; the positions below are worked
    // out for 200.
    dots.resize(200, dots.heightForWidth(200));
    QImage picture(dots.size(), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    dots.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    // Four dots of 10 with gaps of 8, centred: the first two filled in ink.
    const qreal left = (200 - (4 * 10 + 3 * 8)) / 2.0;
    const int y = 6;
    const QColor ink = AppPalette::light().ink;
    for (int i = 0; i < 4; ++i) {
        // One dot and one gap make a step of 18, and 5 more reach the middle: x is 73, 91, 109 and
        // 127.
        const QColor centre = picture.pixelColor(int(left + i * 18 + 5), y);
        // An unfilled dot is hollow, so its middle shows the white of the picture.
        if (i < 2)
            EXPECT_EQ(centre, ink) << i;
        else
            EXPECT_EQ(centre, QColor(Qt::white)) << i;
    }
    // More submitted than expected never fills more than there are dots.
    EXPECT_EQ(SubmittedDots(7, 3).filledCount(), 3);
    // With nobody expected there are no dots, even if someone has submitted.
    EXPECT_EQ(SubmittedDots(1, 0).dotCount(), 0);
}

} // namespace
} // namespace qm::test
