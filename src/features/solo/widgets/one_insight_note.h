#pragma once

#include <QWidget>

namespace qm {

// The guide rule on one insight per card, repeated under the answer input in
// small muted letters. One node for assistive technology, read with the
// rule's title first.
class OneInsightNote : public QWidget {
    Q_OBJECT
public:
    explicit OneInsightNote(QWidget* parent = nullptr);
    QString text() const;
};

} // namespace qm
