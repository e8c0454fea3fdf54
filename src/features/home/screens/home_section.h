#pragma once

#include "qm/state.h"

#include <QWidget>

#include <functional>

namespace qm {

// One part of the dashboard watching its own provider: build makes the
// content for what it watched, or nothing, and the part then takes no space.
// The content is made anew on every change of what it watched.
class HomeSection : public QWidget {
    Q_OBJECT
public:
    using Build = std::function<QWidget*(qm::WidgetRef& ref, QWidget* context)>;

    HomeSection(qm::ProviderContainer& container, const QString& key, Build build, QWidget* parent = nullptr);
    ~HomeSection() override;

    QWidget* content() const { return m_content; }

private:
    void render(qm::WidgetRef& ref);

    Build m_build;
    QWidget* m_content = nullptr;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

} // namespace qm
