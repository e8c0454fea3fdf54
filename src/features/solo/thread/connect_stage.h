#pragma once

#include "features/solo/controller/session_thread.h"

#include <QList>
#include <QScrollArea>
#include <QString>

#include <functional>

namespace qm {

class GrowingTextField;

// Two earlier answers, quoted, and the field in which the user says what
// they have in common. Neither button is disabled for an empty field.
//
// Keys: connect_stage, connect_quote, connect_field, connect_done, connect_skip.
class ConnectStage : public QScrollArea {
    Q_OBJECT
public:
    ConnectStage(const QList<ConnectItem>& pair, const QString& text, std::function<void(const QString&)> onChanged,
                 std::function<void()> onDone, std::function<void()> onSkip, QWidget* parent = nullptr);
    GrowingTextField* field() const { return m_field; }

private:
    GrowingTextField* m_field;
};

} // namespace qm
