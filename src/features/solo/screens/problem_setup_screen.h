#pragma once

#include "domain/models/solo_mode.h"

#include "qm/state.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace qm {

class BusyButton;
class ChoiceChip;
class GrowingTextField;
class KitButton;
class PageScaffold;

// Asks what a guided sprint or a deep session is about, then deals the
// session and enters it. The problem is free text, helped by examples and
// seven areas; a picked area goes in front of the text. DEAL THE CARDS and
// Skip both start with what is typed and picked.
class ProblemSetupScreen : public QWidget {
    Q_OBJECT
public:
    static const QStringList& areas();
    static const QStringList& examples();
    // The problem handed to the new session: the trimmed text, after
    // "<area> · " when an area is picked, or the area alone for blank text.
    static QString composeProblem(const QString& text, const std::optional<QString>& area);

    ProblemSetupScreen(qm::ProviderContainer& container, SoloMode mode, QWidget* parent = nullptr);
    ~ProblemSetupScreen() override;

    SoloMode mode() const { return m_mode; }
    bool isDealing() const { return m_dealing; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& area() const { return m_area; }
    QString text() const { return m_text; }
    QString problem() const { return composeProblem(m_text, m_area); }
    PageScaffold* scaffold() const { return m_scaffold; }

    void pickArea(const QString& area, bool selected);
    void pickExample(const QString& example);
    // Both buttons: deals once, however often it is pressed meanwhile.
    QCoro::Task<> start();
    // The error view's button: the form again, as it was.
    void retry();

private:
    void refreshBody();
    void refreshControls();
    QWidget* buildForm();

    qm::ProviderContainer* m_container;
    SoloMode m_mode;
    QString m_text;
    std::optional<QString> m_area;
    bool m_dealing = false;
    std::optional<QString> m_error;

    PageScaffold* m_scaffold;
    KitButton* m_skip = nullptr;
    GrowingTextField* m_field = nullptr;
    BusyButton* m_deal = nullptr;
    QList<ChoiceChip*> m_chips;
    QList<QWidget*> m_examples;
};

} // namespace qm
