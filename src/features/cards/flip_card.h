#pragma once

#include <QImage>
#include <QPixmap>
#include <QTransform>
#include <QWidget>

#include <chrono>
#include <functional>
#include <vector>

class QPainter;

namespace qm {

class AnimatedValue;
class CardBack;
class CardFace;
struct Shadow;

// Shows a card's back or its face and turns from one to the other when
// `flipped` changes: half a turn about the card's vertical centre line in
// perspective over 400 ms (ease-in-out cubic both ways), the back drawn up to
// the half-way point and the face after it, the right way round. Under
// reduced motion the sides cross-fade over 80 ms instead, with no rotation.
// A card created flipped shows its face at once.
// Each time the face comes to rest up (or first shows, dealt face up) its
// reading is announced: the face itself is no Tab stop.
//
// At rest the shown side is the live view (interactive and read by assistive
// technology); during a turn or a fade the card paints snapshots of the two
// sides: a fade takes both when it begins, a turn the side it draws first
// on its first step (the press's frame still shows the live side) and the
// other a few frames before it shows. Each side's shadow is drawn
// once per size and kept for the next turns, of this card and of others.
// Once the card has first been painted at rest it readies the turn while the
// screen is idle, a side a turn of the event loop: both sides drawn once with
// their shadows (the first layout of the hidden side and the first text
// drawn into a picture are the slow part), so that no frame of the first
// turn pays for them. The turn still
// draws each side afresh.
// The card paints its side's shadow, and during a turn the side's near
// edge, beyond its own rectangle (outsideReach); a wrapper that draws it
// (WildEntrance) takes that over. Parents clip at their
// own edges, so a screen leaves that much room around the card.
class FlipCard : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDuration{400};

    // Takes ownership of both sides.
    FlipCard(bool flipped, CardBack* back, CardFace* face, std::chrono::milliseconds duration = kDuration,
             QWidget* parent = nullptr);
    ~FlipCard() override;

    CardBack* back() const { return m_back; }
    CardFace* face() const { return m_face; }
    std::chrono::milliseconds duration() const { return m_duration; }

    bool isFlipped() const { return m_flipped; }
    // true: face up. The same value again changes nothing; another one turns
    // the card (from wherever a running turn stands) or cross-fades it.
    void setFlipped(bool flipped);

    // The turn's controller, 0 (back) to 1 (face), before the curve.
    qreal turn() const;
    bool isTurning() const { return m_turning; }
    bool isFading() const { return m_fading; }
    // Whether the shown side is drawn as the live view: at rest, and on the
    // frame of a turn's press, before the turn has moved.
    bool drawsLiveSide() const;
    // Whether the card, at rest, has readied its next turn (tests).
    bool hasReadiedTurn() const { return m_readied; }
    // Whether the face is what is drawn now.
    bool drawsFace() const;
    // Ends a running turn or fade at once (tests, gallery captures).
    void finish();
    // Stops a running turn at controller value t and keeps it there until
    // the next change of `flipped` (gallery captures, tests).
    void holdTurnAt(qreal t);

    // Where the drawn side lands at controller value t: the turn by curve(t)
    // × π about the centre, the face turned a further π.
    QTransform sideTransform(qreal t) const;
    static qreal curve(qreal t);

    // Paints what reaches past the card's rectangle, in this view's
    // coordinates: the drawn side's shadow and, while turning or fading, the
    // sides themselves (in perspective the near edge grows past the box).
    void paintOutside(QPainter& painter) const;
    // How far paintOutside may reach past each edge.
    QMarginsF outsideReach() const;
    // A wrapper calls paintOutside from now on (WildEntrance).
    void hostOutsideInParent();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A turn or fade moved: what is drawn, and its shadow, changed.
    void drawingChanged();
    // A turn or fade ended on the side `flipped` names.
    void settled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Effect;
    // Shows a hidden side for the call, laid out as it will be shown.
    void withSideLaidOut(QWidget* side, const std::function<void()>& draw);
    QPixmap snapshot(QWidget* side);
    QImage shadowPlate(const std::vector<Shadow>& shadows, qreal ratio) const;
    // The side drawn over its shadow into picture, which keeps its memory
    // when it already has the size.
    void drawTurnPicture(QImage& picture, bool face);
    // During a turn: the side drawn now, and the other when the turn nears it.
    void takeTurnShots();
    void takeTurnShot(bool face);
    // At rest, after the first paint: readies what the next turn draws of
    // the side.
    void prepareTurn(bool face);
    void beginTurn();
    void beginFade();
    void settle();
    // Says the face's reading once each time the card comes to rest face up.
    void readFaceAloud();

    bool m_flipped;
    bool m_faceRead = false;
    CardBack* m_back;
    CardFace* m_face;
    std::chrono::milliseconds m_duration;
    AnimatedValue* m_turn;
    AnimatedValue* m_fade;
    bool m_turning = false;
    bool m_fading = false;
    bool m_holding = false;
    bool m_prepareAsked = false;
    bool m_readied = false;
    // Each side with its shadow, kShadowReach around the card; drawn for
    // this turn once its flag is set (the pictures readied at rest only keep
    // the memory for it).
    QImage m_backShot;
    QImage m_faceShot;
    bool m_backTaken = false;
    bool m_faceTaken = false;
    // The fade runs from the side shown before the change to the other.
    QPixmap m_fadeFrom;
    QPixmap m_fadeTo;
    bool m_fadeToFace = false;
};

} // namespace qm
