#pragma once

#include "domain/models/enum_names.h"
#include "qm/state.h"

#include <QByteArray>
#include <QCoroTask>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class QWidget;

namespace qm {

// The system clipboard's text.
struct Clipboard {
    static void setText(const QString& text);
    static QString text();
};

enum class ShareOutcome { shared, dismissed, unavailable };
template <>
struct EnumNames<ShareOutcome> {
    static constexpr std::string_view typeName = "ShareOutcome";
    static constexpr std::array<EnumEntry<ShareOutcome>, 3> entries{{
        {ShareOutcome::shared, "shared"},
        {ShareOutcome::dismissed, "dismissed"},
        {ShareOutcome::unavailable, "unavailable"},
    }};
};

struct ShareFile {
    QString name; // "ai-opportunity-canvas.png"
    QByteArray bytes;
    QString mimeType;
    bool operator==(const ShareFile&) const = default;
};

struct ShareRequest {
    QString text;
    QString subject;
    // Where the share sheet points from, in global coordinates.
    QRect anchor;
    std::vector<ShareFile> files;
    bool operator==(const ShareRequest&) const = default;
};

// The share sheet. A desktop without one answers unavailable at once, so
// that callers take their clipboard fallback.
class ShareService {
public:
    virtual ~ShareService() = default;
    // Shared or dismissed by the user, or unavailable; a platform failure
    // throws.
    virtual QCoro::Task<ShareOutcome> share(ShareRequest request) = 0;

    static std::shared_ptr<ShareService> unavailable();
};

extern const qm::Provider<std::shared_ptr<ShareService>> shareServiceProvider;

// The global rectangle of a view, for a share request's anchor.
QRect shareAnchorOf(const QWidget* view);

} // namespace qm
