#include "debug/consoleorigin.h"

#include <QUrl>

bool isConsoleOrigin(const QString &origin)
{
    // An origin is scheme, host and port and nothing else.
    const QUrl url(origin, QUrl::StrictMode);
    if (!url.isValid() || !url.userInfo().isEmpty() || !url.path().isEmpty() || url.hasQuery()
        || url.hasFragment())
        return false;
    const QString host = url.host().toLower();
    return url.scheme() == QLatin1String("http") && url.port() == 8888
        && (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost"));
}
