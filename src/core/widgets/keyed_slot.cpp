#include "core/widgets/keyed_slot.h"

#include "core/widgets/layouts.h"

#include <QVBoxLayout>

namespace qm {

KeyedSlot::KeyedSlot(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setVisible(false);
}

void KeyedSlot::present(const QString& key, const Build& build)
{
    if (m_key == key)
        return;
    m_key = key;
    replace(build ? build() : nullptr);
}

void KeyedSlot::clear()
{
    m_key.reset();
    replace(nullptr);
}

void KeyedSlot::replace(QWidget* next)
{
    if (m_content) {
        // Later, not now: the old content may be the sender of the event
        // that led here.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = next;
    // The old content has left the layout with its parent: this adds the
    // new one and gives it the slot's place in the Tab order.
    replaceChild(this, m_content);
    setVisible(m_content != nullptr);
}

QString KeyedSlot::keyOf(const QStringList& parts)
{
    QString key;
    for (const QString& part : parts) {
        // Length first: "ab","c" and "a","bc" differ.
        key += QString::number(part.size());
        key += QLatin1Char(':');
        key += part;
    }
    return key;
}

} // namespace qm
