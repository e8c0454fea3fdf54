#pragma once

#include "qm/state.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

namespace qm {

class ApiError;
class BusyButton;
class ErrorNote;
class LineField;
class PageScaffold;

// Lets anyone signed in, guests too, enter a room by its code at
// "/team/join": typed digit by digit or pasted, also as a whole invite link.
// The joined room becomes the active room and its lobby opens.
class JoinRoomScreen : public QWidget {
    Q_OBJECT
public:
    explicit JoinRoomScreen(qm::ProviderContainer& container, QWidget* parent = nullptr);
    ~JoinRoomScreen() override;

    // What the user reads when the join failed: the reply's words first
    // (full, lock, start/active/progress), then its status.
    static QString friendlyError(const ApiError& error, const QString& code);

    QString codeText() const;
    bool isBusy() const { return m_busy; }
    QCoro::Task<> join(QString text);

private:
    void render(qm::WidgetRef& ref);
    QWidget* codeEntry();
    QWidget* signedOutView();
    void refreshControls();
    void edited(const QString& text);

    qm::ProviderContainer* m_container;
    QString m_code;
    bool m_busy = false;
    std::optional<bool> m_signedInShown;

    PageScaffold* m_scaffold;
    LineField* m_field = nullptr;
    ErrorNote* m_error = nullptr;
    BusyButton* m_cta = nullptr;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

} // namespace qm
