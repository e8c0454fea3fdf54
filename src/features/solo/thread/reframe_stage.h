#pragma once

#include <QScrollArea>
#include <QString>

#include <functional>

namespace qm {

class GrowingTextField;

// After the last card: the problem as it stood at the start, the field to
// write it again, and what the session gathered.
//
// Keys: reframe_stage, reframe_start, reframe_field, reframe_stats, reframe_done.
class ReframeStage : public QScrollArea {
    Q_OBJECT
public:
    ReframeStage(const QString& problem, int answeredCount, int filledCount, int connectCount, const QString& text,
                 std::function<void(const QString&)> onChanged, std::function<void()> onDone,
                 QWidget* parent = nullptr);
    GrowingTextField* field() const { return m_field; }
    // "5 การ์ด · 7 / 12 canvas · 1 จุดเชื่อม"
    static QString statsLine(int answeredCount, int filledCount, int connectCount);

private:
    GrowingTextField* m_field;
};

} // namespace qm
