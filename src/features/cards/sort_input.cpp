/*
 * Runs the sort form: it draws the placements as pills and bucket boxes and applies every change
 * to them. Drops, menu picks and a placed chip's callback all end in `moveItem`, which changes the
 * placements, rebuilds the body and then reports the new answer text; typed items take the shorter
 * way through `addTyped`. `m_placements` is the single source, and the body is thrown away and
 * built anew from it instead of being patched. Since those calls often start in a widget of the
 * old body, it is deleted later, not at once.
 */
#include "features/cards/sort_input.h"

#include "features/cards/answer_frame.h"
#include "features/cards/sort_bucket.h"

#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/inputs.h"
#include "core/widgets/keyboard_support.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"

#include "qm/errors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QDrag>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <optional>

namespace qm {

namespace {

// A pool item of the sort form: dragged (its image under the pointer where
// it was grabbed, the pill left behind at 30 %), or tapped for the bucket
// menu.
class SortItemPill : public QAbstractButton {
public:
    // `enabled` is fixed for the pill's life: a disabled pill is read as plain text, takes no
    // focus and has no click connected. The form rebuilds its pills when its enabled state
    // changes.
    SortItemPill(SortInput* form, const QString& item, bool enabled, QWidget* parent)
        : QAbstractButton(parent), m_form(form), m_item(item), m_draggable(enabled)
    {
        auto* row = rowOf(this, 0, QMargins(14, 8, 14, 8));
        row->addWidget(new KitText(item, TextRoles::bodySmall(), ColorRoles::ink(), this));
        if (enabled) {
            setCursor(Qt::OpenHandCursor);
            Accessibility::makeSingleNode(
                this, QAccessible::Button, item + QStringLiteral(". Double tap to choose a bucket, or drag it."));
            connect(this, &QAbstractButton::clicked, this, [this] {
                if (m_form)
                    m_form->chooseBucket(m_item);
            });
        } else {
            setFocusPolicy(Qt::NoFocus);
            Accessibility::makeSingleNode(this, QAccessible::StaticText, item);
        }
    }

    bool isGhost() const { return m_ghost; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (m_ghost)
            painter.setOpacity(0.3);
        paintAnswerFrame(painter, rect(), height() / 2.0, PaletteContext::palette(this), false);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // The base class does not see the press either, so a disabled pill never goes down and
        // cannot click.
        if (!m_draggable)
            return;
        m_pressAt = event->position().toPoint();
        QAbstractButton::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Until the pointer has gone far enough, the gesture is still a tap and stays with the
        // base class. With a start distance of 10, a move of 6 right and 3 down counts as 9 and
        // starts no drag; one more pixel does.
        if (!m_draggable || !m_pressAt || !(event->buttons() & Qt::LeftButton)
            || (event->position().toPoint() - *m_pressAt).manhattanLength() < QApplication::startDragDistance()) {
            QAbstractButton::mouseMoveEvent(event);
            return;
        }
        const QPoint hotSpot = *m_pressAt;
        // Cleared before the drag, so that one press starts at most one.
        m_pressAt.reset();
        // A button that is no longer down does not click on release, so a drag does not open the
        // bucket menu as well.
        setDown(false);
        startDrag(hotSpot);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        m_pressAt.reset();
        if (m_draggable)
            QAbstractButton::mouseReleaseEvent(event);
    }

private:
    void startDrag(QPoint hotSpot)
    {
        if (!m_form)
            return;
        auto* data = new QMimeData();
        // Pills are built for pool items only, hence the fixed source label.
        data->setData(SortInput::kMimeType, m_form->dragPayload(m_item, SortAnswer::kPool));
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        // Taken before `m_ghost` is set; otherwise the image under the pointer would be faded too.
        drag->setPixmap(grab());
        drag->setHotSpot(hotSpot);
        m_ghost = true;
        update();
        // `exec` returns only when the drag is over, and by then the pill may be gone, so `self`
        // is tested before any member is touched.
        QPointer<SortItemPill> self(this);
        // A drop rebuilds the form; this pill goes with a deferred delete.
        drag->exec(Qt::MoveAction);
        if (!self)
            return;
        // Reached when the pill outlives the drag, for example after a cancelled one: it is drawn
        // at full strength again.
        m_ghost = false;
        update();
    }

    QPointer<SortInput> m_form;
    QString m_item;
    bool m_draggable;
    bool m_ghost = false;
    // Where the press began, in the pill's coordinates; empty when no press is waiting to become a
    // drag. It also serves as the drag image's hot spot.
    std::optional<QPoint> m_pressAt;
};

} // namespace

SortInput::SortInput(SortAnswer placements, std::function<void(const QString&)> onChanged, bool enabled,
                     QWidget* parent)
    : QWidget(parent), m_placements(std::move(placements)), m_onChanged(std::move(onChanged)), m_enabled(enabled)
{
    setObjectName(QStringLiteral("sort_input"));
    // `rebuild` casts this layout back to a `QVBoxLayout`, so it has to remain one.
    auto* column = columnOf(this, 12);
    auto* addRow = new QHBoxLayout();
    addRow->setSpacing(8);
    m_addField = new LineField(QStringLiteral("Add a step or task…"), this);
    m_addField->setObjectName(QStringLiteral("sort_add_field"));
    m_addField->setOnSubmitted([this](const QString&) { addTyped(); });
    addRow->addWidget(m_addField, 1);
    auto* add = new IconButton(KitIcons::add, QStringLiteral("Add item"), [this] { addTyped(); }, 24, 48, this);
    add->setObjectName(QStringLiteral("sort_add_button"));
    add->setFilled(true);
    m_addButton = add;
    addRow->addWidget(add);
    column->addLayout(addRow);
    // There is no body yet, so this only sets the add row; the call below then builds the body
    // once.
    setInputEnabled(enabled);
    rebuild();
}

void SortInput::setInputEnabled(bool enabled)
{
    m_enabled = enabled;
    m_addField->setEnabled(enabled);
    m_addButton->setEnabled(enabled);
    // Pills and chips take the enabled state when they are created, so existing ones have to be
    // replaced.
    if (m_body)
        rebuild();
}

QByteArray SortInput::dragPayload(const QString& item, const QString& from) const
{
    // The form's address marks the payload as its own. It is written as text because a double
    // holds whole numbers exactly only up to 2^53, which a 64-bit address may exceed.
    QJsonObject payload{{QStringLiteral("form"), QString::number(reinterpret_cast<quintptr>(this))},
                        {QStringLiteral("item"), item},
                        {QStringLiteral("from"), from}};
    return QJsonDocument(payload).toJson(QJsonDocument::Compact);
}

bool SortInput::dropPayload(const QByteArray& payload, const QString& target)
{
    // Data that is not valid JSON gives an empty object, whose "form" text is empty and matches no
    // address.
    const QJsonObject object = QJsonDocument::fromJson(payload).object();
    if (object.value(QStringLiteral("form")).toString() != QString::number(reinterpret_cast<quintptr>(this)))
        return false;
    const QString item = object.value(QStringLiteral("item")).toString();
    const QString from = object.value(QStringLiteral("from")).toString();
    // The item may have moved since the drag began. An unknown source label gives an empty list
    // and is refused the same way.
    if (!m_placements.itemsIn(from).contains(item))
        return false;
    moveItem(item, from, target);
    return true;
}

void SortInput::moveItem(const QString& item, const QString& from, const QString& to)
{
    // A failed move leaves everything as it was: no rebuild, no announcement, no report.
    if (!m_enabled || !m_placements.move(item, from, to))
        return;
    rebuild();
    // The item left the place the focus was on: where it went is said.
    Accessibility::announce(this, to == SortAnswer::kPool ? item + QStringLiteral(" moved back to unsorted")
                                                          : item + QStringLiteral(" moved to ") + to);
    // Comes last, so the handler finds the placements and the body already up to date.
    if (m_onChanged)
        m_onChanged(m_placements.format());
}

void SortInput::addTyped()
{
    if (!m_enabled || !m_placements.add(m_addField->text()))
        return;
    // Reached only after the item was added; a blank text stays in the field. The field lies
    // outside the body, so the rebuild does not replace it.
    m_addField->clear();
    rebuild();
}

void SortInput::chooseBucket(const QString& item)
{
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle.
    if (m_enabled)
        runBucketMenu(item);
}

// The item is taken by value because the coroutine outlives the call, and the pill that owns the
// original text may be deleted while the menu is open.
QCoro::Task<> SortInput::runBucketMenu(QString item)
{
    QPointer<SortInput> self(this);
    // Copied so that the menu's builder does not depend on the form.
    const QStringList buckets = m_placements.buckets();
    try {
        SheetOptions options;
        options.key = QStringLiteral("sort_bucket_menu");
        BottomSheetRoute::Builder build = [buckets](BottomSheetRoute& route) -> QWidget* {
            auto* menu = new QWidget();
            auto* column = columnOf(menu, 4, QMargins(16, 8, 16, 24));
            for (qsizetype i = 0; i < buckets.size(); ++i) {
                const QString bucket = buckets.at(i);
                QPointer<BottomSheetRoute> sheet(&route);
                auto* choice = textButton(bucket, [sheet, bucket] {
                    if (sheet)
                        sheet->close(QVariant(bucket));
                });
                choice->setObjectName(QStringLiteral("sort_menu_%1").arg(i));
                column->addWidget(choice);
            }
            return menu;
        };
        const OverlayRoute::Result picked = co_await showModalBottomSheet(this, std::move(build), options);
        const std::optional<QString> bucket = overlayValue<QString>(picked);
        // The form may have been destroyed during the wait, hence `self`. If it was disabled or
        // the item has left the pool meanwhile, `moveItem` does nothing.
        if (self && bucket)
            self->moveItem(item, SortAnswer::kPool, *bucket);
    } catch (...) {
        // Nobody awaits this task, so an exception has to end here and is logged.
        qDebug().noquote() << "bucket menu failed:" << qm::errorText(std::current_exception());
    }
}

void SortInput::rebuild()
{
    if (m_body) {
        // A drop or a menu pick runs inside a view of the old body.
        m_body->hide();
        m_body->deleteLater();
    }
    // The new body exists beside the old one for a moment; the old one is hidden and so takes no
    // room in the layout.
    m_body = new QWidget(this);
    auto* column = columnOf(m_body, 12);
    const QStringList pool = m_placements.pool();
    if (!pool.isEmpty()) {
        auto* poolView = new QWidget(m_body);
        poolView->setObjectName(QStringLiteral("sort_pool"));
        auto* poolColumn = columnOf(poolView, 8);
        poolColumn->addWidget(
            new KitText(QStringLiteral("UNSORTED"), TextRoles::labelSmall(), ColorRoles::inkMuted(), poolView));
        auto* items = new QWidget(poolView);
        auto* flow = new FlowLayout(items, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (qsizetype i = 0; i < pool.size(); ++i) {
            auto* pill = new SortItemPill(this, pool.at(i), m_enabled, items);
            // Numbers follow the current pool order: once the first item has left, the next one
            // becomes sort_item_0.
            pill->setObjectName(QStringLiteral("sort_item_%1").arg(i));
            flow->addWidget(pill);
        }
        poolColumn->addWidget(items);
        column->addWidget(poolView);
    }
    const QStringList& buckets = m_placements.buckets();
    for (qsizetype n = 0; n < buckets.size(); ++n) {
        auto* box = new SortBucket(this, buckets.at(n), m_body);
        box->setObjectName(QStringLiteral("sort_bucket_%1").arg(n));
        // The search goes through all descendants, which it must, as the chips sit in a container
        // inside the box. An empty bucket has none.
        for (Chip* chip : box->findChildren<Chip*>())
            chip->setObjectName(QStringLiteral("sort_placed_%1_%2").arg(n).arg(chip->property("sortIndex").toInt()));
        column->addWidget(box);
    }
    static_cast<QVBoxLayout*>(layout())->addWidget(m_body);
    // A child created after its parent was shown starts out hidden, which is the case for every
    // rebuild of a form on screen.
    m_body->show();
    KeyboardSupport::keepTabOrder(m_body);
}

} // namespace qm
