#pragma once

#include "features/solo/facilitator/recap_client.h"

#include <QString>
#include <QWidget>

namespace qm {

// The label of a recap key ("problemStatement" → "PROBLEM"); a key outside
// the twelve shows as itself.
QString recapLabel(const QString& key);

// The AI recap of a session: how many fields the answers filled, each filled
// field with the answers it came from (an unsure reading marked for
// confirming), and the fields the session did not reach. Nothing at all when
// no field is filled.
class RecapView : public QWidget {
    Q_OBJECT
public:
    explicit RecapView(const RecapResult& result, QWidget* parent = nullptr);
};

} // namespace qm
