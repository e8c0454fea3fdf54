#pragma once
// How many players have submitted out of how many are expected, as a line or
// a count with a bar; rebuilt from its numbers, its changes spoken.

#include <QString>
#include <QWidget>

namespace qm {

class LinearProgressBar;

// Key "submitted_progress". Compact: one muted line "Players submitted: n / m".
// Full: the count large over "submitted" and a bar filled to the fraction.
class SubmittedProgress : public QWidget {
    Q_OBJECT
public:
    SubmittedProgress(int submitted, int total, bool compact, QWidget* parent = nullptr);

    // 0 below a total of 1, else submitted / total within 0 and 1.
    static qreal fraction(int submitted, int total);
    // "n / m".
    QString label() const;
    QString spokenLabel() const;
    // Null in the compact form.
    LinearProgressBar* bar() const { return m_bar; }

private:
    int m_submitted;
    int m_total;
    bool m_compact;
    LinearProgressBar* m_bar = nullptr;
};

} // namespace qm
