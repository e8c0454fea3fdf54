#include "core/widgets/accessibility.h"

#include "core/widgets/view_mark.h"

#include <QAbstractButton>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPointer>
#include <QHash>
#include <QWidget>

#include <algorithm>

namespace qm {

namespace {

constexpr const char* kSingleNode = "quillA11ySingleNode";
constexpr const char* kRole = "quillA11yRole";
constexpr const char* kSelectable = "quillA11ySelectable";
constexpr const char* kSelected = "quillA11ySelected";
constexpr const char* kValue = "quillA11yValue";
constexpr const char* kQuietLabel = "quillA11yQuietLabel";
constexpr const char* kLive = "quillA11yLive";
constexpr const char* kAnnouncer = "accessibility_announcer";
constexpr const char* kFallbackName = "quillA11yFallbackName";
constexpr const char* kDisabledReason = "quillA11yDisabledReason";

// The views given a role, a quiet label, a range or one node for all they
// hold: assistive technology reads them through the kit's node. Asked of
// every view it reads.
ViewMark<bool>& kitNodes()
{
    static auto* marked = new ViewMark<bool>; // lives for the whole run
    return *marked;
}

// The numeric value of a slider-like view.
class RangeSource : public QObject {
public:
    RangeSource(QWidget* view, int min, int max, int step, std::function<int()> current, std::function<void(int)> set,
                std::function<bool()> chosen)
        : QObject(view)
        , min(min)
        , max(max)
        , step(step)
        , current(std::move(current))
        , set(std::move(set))
        , chosen(std::move(chosen))
    {
        setObjectName(QStringLiteral("quillA11yRange"));
    }

    bool isChosen() const { return !chosen || chosen(); }

    int min;
    int max;
    int step;
    std::function<int()> current;
    std::function<void(int)> set;
    std::function<bool()> chosen;
};

// What a range reads while no value has been chosen.
const QString kNotSet = QStringLiteral("not set");

RangeSource* rangeOf(const QWidget* view)
{
    return view->findChild<RangeSource*>(QStringLiteral("quillA11yRange"), Qt::FindDirectChildrenOnly);
}

std::optional<QAccessible::Role> roleOf(const QWidget* view)
{
    const QVariant role = view->property(kRole);
    if (!role.isValid())
        return std::nullopt;
    return QAccessible::Role(role.toInt());
}

bool isPressable(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
    case QAccessible::Cell:
        return true;
    default:
        return false;
    }
}

// What Space does on the view, or on the first control inside it when the
// view itself does not take the key: the keyboard's press, which every kit
// control makes do what a click does.
void activate(QWidget* view)
{
    if (auto* button = qobject_cast<QAbstractButton*>(view)) {
        button->click();
        return;
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    press.setAccepted(false);
    QPointer<QWidget> guard(view);
    QCoreApplication::sendEvent(view, &press);
    if (!guard)
        return;
    if (press.isAccepted()) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(view, &release);
        return;
    }
    for (QWidget* inner : view->findChildren<QWidget*>()) {
        if ((inner->focusPolicy() & Qt::TabFocus) && inner->isEnabled() && inner->isVisibleTo(view)) {
            activate(inner);
            return;
        }
    }
}

// The kit's node for any view that asked for a role, a single node, a quiet
// label or a value range.
class KitNode : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit KitNode(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Client) {}

    bool single() const { return widget()->property(kSingleNode).toBool(); }

    QAccessible::Role role() const override
    {
        if (const auto role = roleOf(widget()))
            return *role;
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget())) {
            if (!button->isCheckable())
                return QAccessible::Button;
            return button->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
        }
        return QAccessibleWidget::role();
    }

    int childCount() const override { return single() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        return single() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return single() ? -1 : QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        return single() ? nullptr : QAccessibleWidget::childAt(x, y);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QVariant quiet = widget()->property(kQuietLabel);
            if (quiet.isValid())
                return quiet.toString();
            if (!widget()->accessibleName().isEmpty())
                return widget()->accessibleName();
            if (const auto* label = qobject_cast<const QLabel*>(widget()))
                return label->text();
            if (const auto* button = qobject_cast<const QAbstractButton*>(widget()))
                return button->text().remove(QLatin1Char('&'));
            return QAccessibleWidget::text(t);
        }
        if (t == QAccessible::Description && !widget()->isEnabled()) {
            const QString reason = widget()->property(kDisabledReason).toString();
            if (!reason.isEmpty())
                return reason;
        }
        // The value of a node that is no range (a card's question) is its
        // description too: the accessibility bus reads values of ranges only.
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty()
            && widget()->property(kValue).isValid() && !rangeOf(widget()))
            return widget()->property(kValue).toString();
        // The bus carries a range's number only, so an untouched range also
        // says in its description that the number is no choice.
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty()) {
            if (RangeSource* range = rangeOf(widget()); range && !range->isChosen())
                return kNotSet;
        }
        if (t == QAccessible::Value) {
            const QVariant value = widget()->property(kValue);
            if (value.isValid())
                return value.toString();
            if (RangeSource* range = rangeOf(widget()); range && range->current)
                return range->isChosen() ? QString::number(range->current()) + u'%' : kNotSet;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (widget()->property(kSelectable).toBool()) {
            s.checkable = true;
            s.checked = widget()->property(kSelected).toBool();
            s.selected = s.checked;
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget()); button && button->isCheckable()) {
            s.checkable = true;
            s.checked = button->isChecked();
            s.selected = s.checked && role() == QAccessible::PageTab;
        }
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget()))
            s.pressed = button->isDown();
        // A node given no role is drawing only (a shadow, a repeated line):
        // screen readers pass it by.
        if (role() == QAccessible::NoRole)
            s.invisible = true;
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (isPressable(role()) && widget()->isEnabled()) {
            names << pressAction();
            if (state().checkable)
                names << toggleAction();
        }
        for (const QString& name : QAccessibleWidget::actionNames()) {
            if (!names.contains(name))
                names << name;
        }
        return names;
    }

    void doAction(const QString& name) override
    {
        if (!widget()->isEnabled())
            return;
        if (name == pressAction() || name == toggleAction()) {
            activate(widget());
            return;
        }
        QAccessibleWidget::doAction(name);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface && rangeOf(widget()))
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override
    {
        RangeSource* range = rangeOf(widget());
        return range && range->current ? QVariant(range->current()) : QVariant();
    }
    void setCurrentValue(const QVariant& value) override
    {
        if (RangeSource* range = rangeOf(widget()); range && range->set && widget()->isEnabled())
            range->set(std::clamp(value.toInt(), range->min, range->max));
    }
    QVariant maximumValue() const override
    {
        RangeSource* range = rangeOf(widget());
        return range ? QVariant(range->max) : QVariant();
    }
    QVariant minimumValue() const override
    {
        RangeSource* range = rangeOf(widget());
        return range ? QVariant(range->min) : QVariant();
    }
    QVariant minimumStepSize() const override
    {
        RangeSource* range = rangeOf(widget());
        return range ? QVariant(range->step) : QVariant();
    }
};

bool wantsKitNode(const QWidget* widget)
{
    return kitNodes().has(widget) || qobject_cast<const QAbstractButton*>(widget);
}

QAccessibleInterface* factory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && wantsKitNode(widget))
        return new KitNode(widget);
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

// A view asked for before it took a role of the kit has a node of Qt's own
// in the cache: it is dropped, so the next question gets the kit's.
void refreshNode(QWidget* view)
{
    installFactory();
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(view);
    if (node && !dynamic_cast<KitNode*>(node))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(node));
}

QString labelOf(const QWidget* view)
{
    const QVariant quiet = view->property(kQuietLabel);
    return quiet.isValid() ? quiet.toString() : view->accessibleName();
}

// The window's voice: a notification node that takes each message as its
// name and is shown, which is what screen readers read out.
class Announcer : public QWidget {
public:
    explicit Announcer(QWidget* window) : QWidget(window)
    {
        // It takes no room and no input, and stays behind everything.
        setObjectName(QLatin1String(kAnnouncer));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 1, 1);
        setProperty(kRole, int(QAccessible::Notification));
        kitNodes().set(this, true);
        hide(); // until its first message
        // Once the user acts again (a key in this window) the message said
        // is stale: it leaves the tree until the next one.
        QCoreApplication::instance()->installEventFilter(this);
    }

    static Announcer* of(const QWidget* context, bool create)
    {
        QWidget* window = context->window();
        auto* node = window->findChild<Announcer*>(QLatin1String(kAnnouncer), Qt::FindDirectChildrenOnly);
        return node || !create ? node : new Announcer(window);
    }

    // A region shown with the words another region said last (its screen
    // rebuilt around it) says nothing new; the same region shown again (an
    // error made twice) does.
    bool repeatsAnotherRegion(const QWidget* region, const QString& message) const
    {
        if (m_region == region)
            return false;
        if (m_fromRegion && !m_turn.isEmpty() && message == m_turn.last().message)
            return true;
        // A region of the same key rebuilt with the same words, whatever
        // was said between (a screen rendered again around its count).
        const QString key = region->objectName();
        return !key.isEmpty() && m_byKey.value(key) == message;
    }

    // The source is the region, or the view that announced.
    void say(const QString& message, const QWidget* region, const QWidget* source)
    {
        // One message said by several views at once (a region and its
        // screen) is read once; different ones are read together, as a
        // screen reader reads the node once for the burst.
        const bool newTurn = !m_saidThisTurn;
        if (newTurn)
            m_turn.clear();
        for (const Said& said : std::as_const(m_turn)) {
            if (said.message == message)
                return;
        }
        // A source's newer words replace its older ones; a region rebuilt
        // under its key is the same source.
        const QString key = region ? region->objectName() : QString();
        const auto older = std::find_if(m_turn.begin(), m_turn.end(), [&](const Said& s) {
            return s.source == source || (!key.isEmpty() && s.key == key);
        });
        if (older != m_turn.end()) {
            older->source = source;
            older->message = message;
        } else {
            m_turn.push_back(Said{source, key, message});
        }
        m_fromRegion = region != nullptr;
        m_region = const_cast<QWidget*>(region);
        if (region && !region->objectName().isEmpty())
            m_byKey.insert(region->objectName(), message);
        QStringList words;
        for (const Said& said : std::as_const(m_turn))
            words << said.message;
        setAccessibleName(words.join(u' '));
        ++m_said;

        if (isHidden()) {
            // Showing it says the first message.
            show();
            lower();
        } else if (newTurn) {
            // One event per turn: a screen reader asks for the name once the
            // turn is over, and reads the whole burst then; a second event
            // would have it read the burst twice.
            QAccessibleEvent shown(this, QAccessible::ObjectShow);
            QAccessible::updateAccessibility(&shown);
        }
        if (!m_saidThisTurn) {
            m_saidThisTurn = true;
            QMetaObject::invokeMethod(this, [this] { m_saidThisTurn = false; }, Qt::QueuedConnection);
        }
    }

    int said() const { return m_said; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && isVisible()) {
            auto* target = qobject_cast<QWidget*>(watched);
            if (target && target->window() == window())
                hide();
        }
        return false;
    }

private:
    QHash<QString, QString> m_byKey;
    struct Said {
        const QWidget* source;
        QString key;
        QString message;
    };
    // What was said in this turn of the event loop, in order.
    QList<Said> m_turn;
    int m_said = 0;
    bool m_saidThisTurn = false;
    bool m_fromRegion = false;
    QPointer<QWidget> m_region;
};

void announceRegion(const QWidget* region, const QString& message)
{
    if (message.trimmed().isEmpty())
        return;
    installFactory();
    Announcer::of(region, true)->say(message, region, region);
}

// Announces a live region's label whenever the region is shown.
class LiveRegionWatcher : public QObject {
public:
    static LiveRegionWatcher& instance()
    {
        static auto* watcher = new LiveRegionWatcher(QCoreApplication::instance());
        return *watcher;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* view = static_cast<QWidget*>(watched);
            if (Accessibility::isLiveRegion(view)) {
                const Announcer* voice = Announcer::of(view, false);
                if (!(voice && voice->repeatsAnotherRegion(view, labelOf(view))))
                    announceRegion(view, labelOf(view));
            }
        }
        return false;
    }

private:
    using QObject::QObject;
};

} // namespace

void Accessibility::install()
{
    installFactory();
}

void Accessibility::makeSingleNode(QWidget* view, QAccessible::Role role, const QString& label)
{
    installFactory();
    view->setProperty(kSingleNode, true);
    view->setProperty(kRole, int(role));
    kitNodes().set(view, true);
    refreshNode(view);
    setLabel(view, label);
}

void Accessibility::setSelected(QWidget* view, bool selected)
{
    installFactory();
    const bool changed = view->property(kSelected).toBool() != selected;
    view->setProperty(kSelectable, true);
    view->setProperty(kSelected, selected);
    if (changed && QAccessible::isActive()) {
        QAccessible::State state;
        state.checked = true;
        state.selected = true;
        QAccessibleStateChangeEvent event(view, state);
        QAccessible::updateAccessibility(&event);
    }
}

void Accessibility::setLabel(QWidget* view, const QString& label)
{
    // Qt tells the bus of every naming, the same words included.
    if (view->accessibleName() == label)
        return;
    view->setAccessibleName(label);
    if (isLiveRegion(view) && view->isVisible())
        announceRegion(view, label);
}

void Accessibility::setValue(QWidget* view, const QString& value)
{
    installFactory();
    view->setProperty(kValue, value);
}

bool Accessibility::isSingleNode(const QWidget* view)
{
    return view && view->property(kSingleNode).toBool();
}

void Accessibility::setDisabledReason(QWidget* view, const QString& reason)
{
    installFactory();
    view->setProperty(kDisabledReason, reason);
    kitNodes().set(view, true);
    refreshNode(view);
}

QString Accessibility::disabledReason(const QWidget* view)
{
    return view->property(kDisabledReason).toString();
}

void Accessibility::setRole(QWidget* view, QAccessible::Role role)
{
    view->setProperty(kRole, int(role));
    kitNodes().set(view, true);
    refreshNode(view);
}

void Accessibility::setQuietLabel(QWidget* view, const QString& label)
{
    const bool first = !view->property(kQuietLabel).isValid();
    view->setProperty(kQuietLabel, label);
    kitNodes().set(view, true);
    if (first)
        refreshNode(view);
}

void Accessibility::setLiveRegion(QWidget* view, bool live)
{
    if (live == isLiveRegion(view))
        return;
    view->setProperty(kLive, live);
    if (live)
        view->installEventFilter(&LiveRegionWatcher::instance());
    else
        view->removeEventFilter(&LiveRegionWatcher::instance());
}

bool Accessibility::isLiveRegion(const QWidget* view)
{
    return view && view->property(kLive).toBool();
}

void Accessibility::setRange(QWidget* view, int min, int max, std::function<int()> current,
                             std::function<void(int)> set, int step, std::function<bool()> chosen)
{
    delete rangeOf(view);
    new RangeSource(view, min, max, step, std::move(current), std::move(set), std::move(chosen));
    kitNodes().set(view, true);
    refreshNode(view);
}

namespace {

// The text of a label view: the kit's text or a plain label.
QString labelText(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (roleOf(w) == QAccessible::StaticText || roleOf(w) == QAccessible::Heading)
        return w->accessibleName();
    return {};
}

// The label laid out before the view in its parent's layout, if any.
QString labelBefore(const QWidget* view)
{
    const QWidget* parent = view->parentWidget();
    if (!parent || !parent->layout())
        return {};
    QLayout* layout = parent->layout();
    const int index = layout->indexOf(const_cast<QWidget*>(view));
    for (int i = index - 1; i >= 0; --i) {
        QLayoutItem* item = layout->itemAt(i);
        QWidget* before = item ? item->widget() : nullptr;
        // A row above (a label with its value beside it) reads as its first view.
        if (!before && item && item->layout() && item->layout()->count() > 0)
            before = item->layout()->itemAt(0)->widget();
        if (!before)
            continue;
        return labelText(before).trimmed();
    }
    return {};
}

QString placeholderOf(const QWidget* field)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(field))
        return line->placeholderText();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(field))
        return plain->placeholderText();
    if (const auto* rich = qobject_cast<const QTextEdit*>(field))
        return rich->placeholderText();
    return {};
}

} // namespace

bool Accessibility::wantsLabel(const QWidget* view)
{
    return view->property(kFallbackName).isValid() || roleOf(view) == QAccessible::Slider;
}

void Accessibility::setFallbackName(QWidget* view, const QString& name)
{
    view->setProperty(kFallbackName, name);
}

void Accessibility::nameFromLabel(QWidget* field)
{
    if (!field || !field->accessibleName().isEmpty())
        return;
    QString name = labelBefore(field);
    // A field in a row of its own (with a button beside it) is labelled
    // above the row.
    if (name.isEmpty() && field->parentWidget())
        name = labelBefore(field->parentWidget());
    if (name.isEmpty())
        name = placeholderOf(field).trimmed();
    if (name.isEmpty())
        name = field->property(kFallbackName).toString();
    if (!name.isEmpty())
        field->setAccessibleName(name);
}

void Accessibility::announce(const QWidget* context, const QString& message)
{
    if (!context || message.trimmed().isEmpty())
        return;
    installFactory();
    Announcer::of(context, true)->say(message, nullptr, context);
}

QString Accessibility::lastAnnouncement(const QWidget* context)
{
    if (!context)
        return {};
    const Announcer* node = Announcer::of(context, false);
    return node ? node->accessibleName() : QString();
}

int Accessibility::announcementCount(const QWidget* context)
{
    const Announcer* node = context ? Announcer::of(context, false) : nullptr;
    return node ? node->said() : 0;
}

} // namespace qm

