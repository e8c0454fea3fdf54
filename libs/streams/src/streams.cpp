#include "qm/streams.h"

#include <QCoreApplication>
#include <QDebug>

namespace qm {

namespace detail {

void postToEventLoop(std::function<void()> task)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}

void logUnhandledError(const std::exception_ptr& error)
{
    qDebug().noquote() << "unhandled stream error:" << errorText(error);
}

void logListenerFailure(const std::exception_ptr& error)
{
    qDebug().noquote() << "stream listener failed:" << errorText(error);
}

} // namespace detail

void Lifetime::add(Subscription subscription)
{
    // Long-lived owners add many short subscriptions: forget the finished ones.
    std::erase_if(m_items, [](const auto& item) {
        const auto* held = std::get_if<Subscription>(&item);
        return held && !held->isActive();
    });
    m_items.emplace_back(std::move(subscription));
}

void Lifetime::add(std::function<void()> onEnd)
{
    m_items.emplace_back(std::move(onEnd));
}

void Lifetime::end()
{
    // A clean-up step may add to this lifetime again; take turns until empty.
    while (!m_items.empty()) {
        auto item = std::move(m_items.back());
        m_items.pop_back();
        if (auto* step = std::get_if<std::function<void()>>(&item); step && *step) {
            try {
                (*step)();
            } catch (...) {
                qDebug().noquote() << "lifetime clean-up failed:" << errorText(std::current_exception());
            }
        }
        // A subscription is cancelled as `item` goes out of scope.
    }
}

namespace {

// Carries an object's lifetime as its child, so it ends with the object.
class LifetimeHolder final : public QObject {
public:
    explicit LifetimeHolder(QObject* owner) : QObject(owner) { setObjectName(QStringLiteral("qm.lifetime")); }
    Lifetime lifetime;
};

} // namespace

Lifetime& lifetimeOf(QObject* owner)
{
    Q_ASSERT(owner);
    const auto children = owner->children();
    for (QObject* child : children) {
        if (auto* holder = dynamic_cast<LifetimeHolder*>(child))
            return holder->lifetime;
    }
    return (new LifetimeHolder(owner))->lifetime;
}

} // namespace qm
