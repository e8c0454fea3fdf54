/*
 * Settles the server's HTTP and WebSocket addresses from the build settings, falling back to the
 * development server and to an address derived from the base.
 */
#include "data/remote/api_config.h"

#include <QHostAddress>
#include <QUrl>

// Build settings; blank unless the build sets them.
#ifndef QM_API_BASE_URL
#define QM_API_BASE_URL ""
#endif
#ifndef QM_WS_URL
#define QM_WS_URL ""
#endif

namespace qm {

namespace {

QString stripTrailingSlashes(QString text)
{
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

} // namespace

ApiConfig ApiConfig::resolve()
{
    return resolveFrom(QStringLiteral(QM_API_BASE_URL), QStringLiteral(QM_WS_URL));
}

ApiConfig ApiConfig::resolveFrom(const QString& baseSetting, const QString& wsSetting)
{
    const QString base = baseSetting.trimmed();
    const QString baseUrl = base.isEmpty() ? QString::fromLatin1(kDevelopmentBaseUrl) : stripTrailingSlashes(base);
    const QString ws = wsSetting.trimmed();
    // A WebSocket address that is given skips deriveWsUrl, and with it the check of the base's
    // scheme.
    const QString wsUrl = ws.isEmpty() ? deriveWsUrl(baseUrl) : stripTrailingSlashes(ws);
    return ApiConfig(baseUrl, wsUrl);
}

QString ApiConfig::deriveWsUrl(const QString& baseUrl)
{
    const QString trimmed = stripTrailingSlashes(baseUrl.trimmed());
    const QString scheme = QUrl(trimmed).scheme().toLower();
    QString wsScheme;
    if (scheme == QLatin1String("https"))
        wsScheme = QStringLiteral("wss");
    else if (scheme == QLatin1String("http"))
        wsScheme = QStringLiteral("ws");
    else
        throw InvalidUrlArgument(QStringLiteral("baseUrl"), baseUrl,
                                 QStringLiteral("expected an http or https URL, got scheme \"%1\"").arg(scheme));
    // Keep everything after the scheme exactly as written.
    return wsScheme + trimmed.mid(scheme.size()) + QStringLiteral("/ws");
}

bool ApiConfig::isOnThisMachine() const
{
    const QString host = QUrl(m_baseUrl).host();
    // A host name that is not a literal IP address gives a null QHostAddress, which is not
    // loopback, hence the separate test for "localhost".
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

} // namespace qm
