#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace qm {

class KitText;

// The face of the idea card: the plan in a few lines (the idea, its metric,
// its due date and owner), on the surface colour with a green border.
// Key: plan_reveal_front.
class PlanRevealFront : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 28;

    PlanRevealFront(const QString& title, const QString& metric, const QString& dueAndOwner,
                    QWidget* parent = nullptr);

    // The shown lines in order, labels included (tests).
    QStringList shownLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<KitText*> m_lines;
};

} // namespace qm
