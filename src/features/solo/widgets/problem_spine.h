#pragma once

#include <QAbstractButton>

#include <functional>

namespace qm {

// The session's problem kept in view above the card: a one-line pill with a
// pencil and the problem (cut with an ellipsis), or "เรื่องอะไร?" in muted
// italics when there is none; a press calls onTap (the card play screen opens
// ProblemSpineEditor). The system's larger text sizes do not enlarge it. One
// button node for assistive technology.
//
// Key: problem_spine.
class ProblemSpine : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 32;
    static inline const QString kEmptyText = QStringLiteral("เรื่องอะไร?");

    ProblemSpine(const QString& problem, std::function<void()> onTap, QWidget* parent = nullptr);

    QString problem() const { return m_problem; }
    void setProblem(const QString& problem);
    // Blank after trimming.
    bool isEmpty() const;
    // The text drawn, before cutting.
    QString shownText() const;
    // Whether the drawn text is cut with an ellipsis at the current width.
    bool isElided() const;
    QString spokenLabel() const;
    // The font the text is drawn in (text scale capped at 1).
    QFont textFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF textRect() const;

    QString m_problem;
    std::function<void()> m_onTap;
};

} // namespace qm
