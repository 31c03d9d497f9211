/*
 * Chooses the download addresses from the options or, without a given URL, from the configured
 * host. The installer address is derived from the base on demand, so it follows either choice.
 */
#include "update/downloadendpoints.h"

#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"

QString DownloadEndpoints::dnldInstallerUrl() const
{
    return dnldBaseUrl + QStringLiteral("/Tarn");
}

DownloadEndpoints DownloadEndpoints::forOptions(const CommandLineOptions &options)
{
    DownloadEndpoints endpoints;
    if (options.swDnldUrlGiven) {
        QString url = options.swDnldUrl;
        // The file names are appended after a "/" of their own.
        while (url.endsWith(QLatin1Char('/')))
            url.chop(1);
        // A given "host/fw//" ends up as "host/fw" in both fields, with no series name added.
        endpoints.dnldBaseUrl = url;
        endpoints.dnldSwSeriesUrl = url;
        endpoints.swDnldUrlGiven = true;
        return endpoints;
    }
    endpoints.dnldBaseUrl = QStringLiteral("http://") + TarnConfig::downloadHost() + QStringLiteral("/klx");
    endpoints.dnldSwSeriesUrl = endpoints.dnldBaseUrl + QLatin1Char('/') + swSeriesName;
    return endpoints;
}
