#include "features/multiplayer/widgets/group_norms_common.h"

#include "core/theme/app_palette.h"

namespace qm {

QString snippet(const QString& text)
{
    QString line = text.trimmed();
    line.replace(u'\n', u' ');
    if (line.size() <= 80)
        return line;
    return line.left(77) + QStringLiteral("...");
}

namespace norms {

namespace {

constexpr AppIcon kFlagOutlined{0xe153, true};
constexpr AppIcon kEditNote{0xe745};
constexpr AppIcon kTimerOutlined{0xe425, true};

} // namespace

AppIcon roleIcon(TeamRole role)
{
    switch (role) {
    case TeamRole::owner:
        return kFlagOutlined;
    case TeamRole::scribe:
        return kEditNote;
    case TeamRole::timekeeper:
        return kTimerOutlined;
    }
    return kFlagOutlined;
}

QString devilsAdvocateCaption()
{
    return QStringLiteral("ผู้ค้าน (Devil's advocate)");
}

QString quoted(const QString& text)
{
    return QStringLiteral("\"") + text + QStringLiteral("\"");
}

} // namespace norms
} // namespace qm
