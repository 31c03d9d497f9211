#pragma once
// Names of files that the download server gives (package entries, the installer): they
// become file names in a local folder and parts of URLs, so only plain names pass.
#include <QString>

// Letters, digits, "_" first, then letters, digits, ".", "_", "+", "-"; at most 128
// characters. No path separator, no "." or "..", nothing hidden, nothing a URL reads
// specially.
bool isDownloadFileName(const QString &name);
