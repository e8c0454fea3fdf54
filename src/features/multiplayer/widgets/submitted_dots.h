#pragma once
// How many players have submitted out of how many are expected, as a row of
// dots; rebuilt from its numbers, its changes spoken.

#include <QWidget>

namespace qm {

// One 10 px dot per expected player, the first `submitted` filled in ink.
class SubmittedDots : public QWidget {
    Q_OBJECT
public:
    SubmittedDots(int submitted, int total, QWidget* parent = nullptr);

    int filledCount() const;
    int dotCount() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int perRun(int width) const;

    int m_submitted;
    int m_total;
};

} // namespace qm
