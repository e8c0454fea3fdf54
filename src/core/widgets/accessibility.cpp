#include "core/widgets/accessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace qm {

namespace {

constexpr const char* kSingleNode = "quillA11ySingleNode";
constexpr const char* kRole = "quillA11yRole";
constexpr const char* kSelectable = "quillA11ySelectable";
constexpr const char* kSelected = "quillA11ySelected";
constexpr const char* kValue = "quillA11yValue";

// A node without children, whatever widgets it is drawn with.
class SingleNode : public QAccessibleWidget {
public:
    explicit SingleNode(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Role(widget->property(kRole).toInt()))
    {
    }

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        if (t == QAccessible::Value)
            return widget()->property(kValue).toString();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (widget()->property(kSelectable).toBool()) {
            s.checkable = true;
            s.checked = widget()->property(kSelected).toBool();
            s.selected = s.checked;
        }
        return s;
    }

    QStringList actionNames() const override
    {
        if (role() == QAccessible::Button)
            return {pressAction()};
        return QAccessibleWidget::actionNames();
    }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->property(kSingleNode).toBool())
        return new SingleNode(widget);
    return nullptr;
}

void installFactory()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(factory);
    }
}

} // namespace

void Accessibility::makeSingleNode(QWidget* view, QAccessible::Role role, const QString& label)
{
    installFactory();
    view->setProperty(kSingleNode, true);
    view->setProperty(kRole, int(role));
    view->setAccessibleName(label);
}

void Accessibility::setSelected(QWidget* view, bool selected)
{
    view->setProperty(kSelectable, true);
    view->setProperty(kSelected, selected);
}

void Accessibility::setLabel(QWidget* view, const QString& label)
{
    view->setAccessibleName(label);
}

void Accessibility::setValue(QWidget* view, const QString& value)
{
    view->setProperty(kValue, value);
}

bool Accessibility::isSingleNode(const QWidget* view)
{
    return view && view->property(kSingleNode).toBool();
}

} // namespace qm
