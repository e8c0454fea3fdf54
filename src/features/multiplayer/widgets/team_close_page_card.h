#pragma once

#include "features/multiplayer/model/team_close_model.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace qm {

class ChoiceChip;
class IconButton;
class KitText;
class LineField;

// One page of the writer's close as a watcher sees it: the page's label, what
// the writer wrote, "กำลังจด" and a blue tint while the writer is on it, the
// agree and object chips, and, after an objection, the row of its note with
// the send button.
//
// Keys: team_close_live_<page>, team_close_agree_<page>,
// team_close_object_<page>, team_close_objection_send_<page>.
class TeamClosePageCard : public QWidget {
    Q_OBJECT
public:
    // onChoose gets true for agree; onSend sends the note of the page.
    TeamClosePageCard(TeamCloseField page, Decision decision, std::function<void(bool agree)> onChoose,
                      std::function<void()> onSend, QWidget* parent = nullptr);

    TeamCloseField page() const { return m_page; }
    // Places the page's objection input, with the note under it, in the
    // note row (once).
    void holdInput(LineField* input, QWidget* note);
    void update(const QString& value, bool current, std::optional<bool> choice, bool hasInput, bool sent,
                bool closed);
    bool isCurrent() const { return m_isCurrent; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TeamCloseField m_page;
    bool m_isCurrent = false;
    KitText* m_current;
    KitText* m_value;
    ChoiceChip* m_agree;
    ChoiceChip* m_object;
    QWidget* m_noteRow;
    IconButton* m_send;
};

} // namespace qm
