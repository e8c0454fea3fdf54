#pragma once
// What the reveal, vote and final vote screens share: the page with its app
// bar, the connection banner and the content at a readable width, which
// starts following the session's phase once the session is known; and the
// small pieces their views are made of (TeamParts).

#include "core/widgets/kit_text.h"
#include "domain/models/session_phase.h"
#include "features/multiplayer/widgets/phase_router.h"

#include "qm/state.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace qm {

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

namespace TeamParts {

// The screens' BottomBar (surface colour, content inset by 16) around the content.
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
