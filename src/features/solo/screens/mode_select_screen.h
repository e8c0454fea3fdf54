#pragma once

#include "domain/models/solo_mode.h"
#include "features/solo/screens/mode_tile.h"

#include "qm/state.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace qm {

class PageScaffold;

// The play hub at "/modes" and on the Play tab: the four solo modes as tiles
// (two a row, four on expanded windows) and the session to continue. Quick
// flip deals at once and enters the new session; daily thinking opens the
// daily card; the sprint and the deep session ask for the problem first.
class ModeSelectScreen : public QWidget {
    Q_OBJECT
public:
    explicit ModeSelectScreen(qm::ProviderContainer& container, QWidget* parent = nullptr);
    ~ModeSelectScreen() override;

    bool isDealing() const { return m_dealing; }
    const std::optional<QString>& error() const { return m_error; }
    const std::vector<ModeTile*>& tiles() const { return m_tiles; }
    int gridColumns() const;
    PageScaffold* scaffold() const { return m_scaffold; }

    QCoro::Task<> pick(SoloMode mode);
    // The error view's button: the tiles again, nothing dealt.
    void retry();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshBody();
    void refreshDealing();
    QWidget* buildList();
    QWidget* continueSection();

    qm::ProviderContainer* m_container;
    PageScaffold* m_scaffold;
    bool m_dealing = false;
    std::optional<QString> m_error;
    bool m_expanded = false;
    std::vector<ModeTile*> m_tiles;
    QWidget* m_grid = nullptr;
    QWidget* m_dealingRow = nullptr;
};

} // namespace qm
