#pragma once
// The banner of one realtime connection state: what is lost and what the
// app does about it.

#include "core/theme/app_icons.h"
#include "core/widgets/kit_text.h"
#include "domain/repositories/realtime_repository.h"

#include <QString>
#include <QWidget>

namespace qm {

// Draws the banner of one connection state.
class ConnectionBannerView : public QWidget {
    Q_OBJECT
public:
    struct Look {
        ColorRole color;
        AppIcon icon;
        QString title;
        QString line;
    };
    // The look of a state; `online` tells a lost server from a lost network.
    static Look lookOf(ConnState state, bool online);

    ConnectionBannerView(ConnState state, bool online, QWidget* parent = nullptr);

    ConnState state() const { return m_state; }
    bool online() const { return m_online; }
    // What assistive technology reads: the title, ". " and the line.
    QString label() const;

private:
    ConnState m_state;
    bool m_online;
    Look m_look;
};

} // namespace qm
