#include "core/theme/app_page.h"

#include "core/theme/palette_context.h"
#include "core/widgets/view_mark.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QWidget>

namespace qm {

namespace {

ViewMark<bool>& pages()
{
    static auto* marked = new ViewMark<bool>; // lives for the whole run
    return *marked;
}

// Fills each page's background before the page paints itself, in the
// colours of the moment, as the kit's own views paint theirs.
class PageBackground : public QObject {
public:
    static PageBackground& instance()
    {
        static PageBackground* shared = new PageBackground;
        return *shared;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* page = static_cast<QWidget*>(watched);
            QPainter painter(page);
            painter.fillRect(static_cast<QPaintEvent*>(event)->rect(), PaletteContext::palette(page).background);
        }
        return false;
    }
};

} // namespace

void markAppPage(QWidget* page)
{
    pages().set(page, true);
    page->installEventFilter(&PageBackground::instance());
}

bool isAppPage(const QWidget* widget)
{
    return pages().has(widget);
}

void setScrollContent(QScrollArea* area, QWidget* content)
{
    area->setWidget(content);
    content->setAutoFillBackground(false);
}

} // namespace qm
