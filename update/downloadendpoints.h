#pragma once
// Where the online check downloads from, worked out when a check starts: the deployment's
// download host (TarnConfig::downloadHost), or the URL given with "-sw_dnld_url", which
// then serves the probe, the version file, the image and the installer folder.
#include "frame/commandlineoptions.h"

#include <QString>

struct DownloadEndpoints
{
    QString dnldBaseUrl;     // "http://" host "/klx", or the given URL
    QString dnldSwSeriesUrl; // dnldBaseUrl "/" swSeriesName, or the given URL
    bool swDnldUrlGiven = false;

    // The installer folder, below the base URL in force.
    QString dnldInstallerUrl() const;

    static DownloadEndpoints forOptions(const CommandLineOptions &options);
};
