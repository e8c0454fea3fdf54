#pragma once
// The views of a guided sprint's thread on the card play screen. They hold no
// state of their own: they show what they are given and report the user's
// choices through callbacks; when each shows and what its callbacks do is
// the screen's.
//
// Keys: lens_line; anchor_offer with anchor_accept and anchor_decline;
// canvas_fill_strip with canvas_fill_undo; connect_stage with connect_field,
// connect_done and connect_skip; reframe_stage with reframe_field,
// reframe_stats and reframe_done.

#include "domain/models/deck_id.h"
#include "features/solo/thread/session_thread.h"

#include <QString>
#include <QScrollArea>
#include <QWidget>

#include <functional>

namespace qm {

class GrowingTextField;
class KitText;
class SegmentStrip;

// How this deck looks at the problem: the label in the deck's colour, then
// the line, at most two lines.
class LensLine : public QWidget {
    Q_OBJECT
public:
    LensLine(const Lens& lens, DeckId deck, QWidget* parent = nullptr);
    KitText* text() const { return m_text; }

private:
    KitText* m_text;
};

// After the first answer: take it as the problem of the day, or keep the
// problem the session has (offered only when it has one).
class AnchorOffer : public QWidget {
    Q_OBJECT
public:
    AnchorOffer(std::function<void()> onAccept, std::function<void()> onDecline, bool hasProblem,
                QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Which canvas block the answer filled, how many of the 12 are filled, and a
// way to take it back.
class CanvasFillStrip : public QWidget {
    Q_OBJECT
public:
    CanvasFillStrip(const QString& label, int filledCount, std::function<void()> onUndo, QWidget* parent = nullptr);
    SegmentStrip* strip() const { return m_strip; }
    // "3 / 12"
    static QString countText(int filledCount);

private:
    SegmentStrip* m_strip;
};

// Two earlier answers, quoted, and the field in which the user says what
// they have in common. Neither button is disabled for an empty field.
class ConnectStage : public QScrollArea {
    Q_OBJECT
public:
    ConnectStage(const QList<ConnectItem>& pair, const QString& text, std::function<void(const QString&)> onChanged,
                 std::function<void()> onDone, std::function<void()> onSkip, QWidget* parent = nullptr);
    GrowingTextField* field() const { return m_field; }

private:
    GrowingTextField* m_field;
};

// After the last card: the problem as it stood at the start, the field to
// write it again, and what the session gathered.
class ReframeStage : public QScrollArea {
    Q_OBJECT
public:
    ReframeStage(const QString& problem, int answeredCount, int filledCount, int connectCount, const QString& text,
                 std::function<void(const QString&)> onChanged, std::function<void()> onDone,
                 QWidget* parent = nullptr);
    GrowingTextField* field() const { return m_field; }
    // "5 การ์ด · 7 / 12 canvas · 1 จุดเชื่อม"
    static QString statsLine(int answeredCount, int filledCount, int connectCount);

private:
    GrowingTextField* m_field;
};

} // namespace qm
