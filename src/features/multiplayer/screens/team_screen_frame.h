#pragma once
// What the reveal, vote and final vote screens share: the page with its app
// bar, the connection banner and the content at a readable width, which
// starts following the session's phase once the session is known; and the
// small pieces their views are made of.

#include "core/widgets/kit_text.h"
#include "domain/models/session_phase.h"
#include "features/multiplayer/widgets/phase_router.h"

#include "qm/state.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace qm {

class AnimatedValue;
class KitText;
class PageScaffold;

class TeamScreenFrame : public QWidget {
    Q_OBJECT
public:
    TeamScreenFrame(qm::ProviderContainer& container, const QString& title, qreal maxWidth, QWidget* content,
                    QWidget* parent = nullptr);

    // From now on the member follows the session's phase (the first call
    // counts; later ones do nothing).
    void followSession(const QString& sessionId, PhaseRouter::Stays stays = {});
    PhaseRouter* phaseRouter() const { return m_router; }

private:
    qm::ProviderContainer* m_container;
    QWidget* m_page;
    PhaseRouter* m_router = nullptr;
};

// How a frame is drawn: its fill, and its outline's colour and width.
struct FrameLook {
    ColorRole fill;
    ColorRole border;
    qreal borderWidth = 1;
};

// A rounded frame, outlined, that may be tapped (a click, or Space or Return
// with the focus on it) while it has an action. A frame that can be chosen
// has a second look; a change of choice moves between the two over 200 ms,
// at once under reduced motion.
class TapFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kChoiceChange{200};

    TapFrame(ColorRole fill, ColorRole border, qreal borderWidth, std::function<void()> onTap, qreal radius = 28,
             QWidget* parent = nullptr);
    TapFrame(FrameLook look, FrameLook chosenLook, bool chosen, std::function<void()> onTap = {},
             QWidget* parent = nullptr);

    bool isTappable() const { return bool(m_onTap); }
    void setOnTap(std::function<void()> onTap);
    bool isChosen() const { return m_chosen; }
    void setChosen(bool chosen);
    // How far the frame is drawn in its chosen look, 0 to 1.
    qreal highlight() const;
    QColor fillColor() const;
    QColor borderColor() const;
    qreal borderWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    FrameLook m_look;
    FrameLook m_chosenLook;
    bool m_chosen;
    qreal m_radius;
    AnimatedValue* m_highlight;
    std::function<void()> m_onTap;
};

namespace TeamParts {

// The bar under a screen's list: surface colour and a top border across the
// window, the content inset by 16 and, between the insets, at most maxWidth
// wide and centred (as the lists above it).
QWidget* bottomBar(QWidget* content, qreal maxWidth);
// A spinner in the middle of the space it is given.
QWidget* centredSpinner(const QString& key);
// A rounded notice tinted with the colour (12 % fill, 50 % outline), read
// out as one live region with the label.
QWidget* tintedNotice(const QString& key, QColor tint, QWidget* content, const QString& label);
// Text in the style and colour, its alignment centred when asked.
KitText* text(const QString& text, TextRole style, ColorRole color, bool centred = false);
// The same text, its key set.
KitText* keyedText(const QString& key, const QString& text, TextRole style, ColorRole color, bool centred = false);

} // namespace TeamParts

} // namespace qm
