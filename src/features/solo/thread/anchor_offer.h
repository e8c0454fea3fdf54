#pragma once

#include <QWidget>

#include <functional>

namespace qm {

// After the first answer of a guided sprint: take it as the problem of the
// day, or keep the problem the session has (offered only when it has one).
//
// Keys: anchor_offer, anchor_accept, anchor_decline.
class AnchorOffer : public QWidget {
    Q_OBJECT
public:
    AnchorOffer(std::function<void()> onAccept, std::function<void()> onDecline, bool hasProblem,
                QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qm
