#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace qm {

class DissentComposer;
class TeamGameActions;
struct TeamGameView;

// The devil's-advocate part of the reveal and vote screens: nothing without
// a devil's advocate; the composer for the devil's advocate, a waiting box
// (key "dissent_waiting") for everybody else, the card once the note exists.
// setView keeps a composer (and its text) while the composer stays.
class DissentSection : public QWidget {
    Q_OBJECT
public:
    DissentSection(const TeamGameView& view, std::shared_ptr<TeamGameActions> actions, QWidget* parent = nullptr);

    void setView(const TeamGameView& view);
    DissentComposer* composer() const;

private:
    enum class Shown { nothing, composer, waiting, card };
    QVBoxLayout* m_column;
    std::shared_ptr<TeamGameActions> m_actions;
    Shown m_shown = Shown::nothing;
    QString m_shownKey;  // what the shown view was made from
    QWidget* m_content = nullptr;
};

} // namespace qm
