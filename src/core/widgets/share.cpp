/*
 * Gives access to the clipboard's text and a default share service that answers unavailable
 * without asking anyone. Without a clipboard, writing does nothing and reading gives an empty
 * string.
 */
#include "core/widgets/share.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

namespace qm {

void Clipboard::setText(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

QString Clipboard::text()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

namespace {

class NoShareSheet final : public ShareService {
public:
    QCoro::Task<ShareOutcome> share(ShareRequest) override { co_return ShareOutcome::unavailable; }
};

} // namespace

std::shared_ptr<ShareService> ShareService::unavailable()
{
    return std::make_shared<NoShareSheet>();
}

const qm::Provider<std::shared_ptr<ShareService>> shareServiceProvider(
    [](qm::Ref&) { return ShareService::unavailable(); }, {.name = "shareServiceProvider"});

QRect shareAnchorOf(const QWidget* view)
{
    if (!view)
        return {};
    // The size is kept as it is; just the top left corner is mapped to the screen. Without a view
    // the rectangle is null.
    return QRect(view->mapToGlobal(QPoint(0, 0)), view->size());
}

} // namespace qm
