#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace qm {

// What a location that names no screen shows: "Not found", the location, and
// a way home.
class RouteErrorScreen : public QWidget {
    Q_OBJECT
public:
    explicit RouteErrorScreen(QString location, QWidget* parent = nullptr);

    const QString& location() const { return m_location; }
    QLabel* messageLabel() const { return m_message; }
    QPushButton* homeButton() const { return m_home; }
    // The app bar's back button, shown while the page can be closed.
    QWidget* backButton() const { return m_back; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QString m_location;
    QLabel* m_title;
    QLabel* m_message;
    QPushButton* m_home;
    QWidget* m_back;
};

} // namespace qm
