#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace qm {

// A devil's advocate's counter-argument, tinted red. Key "dissent_card".
class DissentCard : public QWidget {
    Q_OBJECT
public:
    DissentCard(const QString& dissenterName, const QString& body, std::optional<QString> attackedIdea,
                QWidget* parent = nullptr);
};

} // namespace qm
