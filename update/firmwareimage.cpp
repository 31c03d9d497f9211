/*
 * Scans an image once for its version text, turns that text into a comparable number and computes
 * the image's checksum. The functions share no state; findVersionMarker's result is what
 * markerVersion expects.
 */
#include "update/firmwareimage.h"

#include "update/versionnumber.h"

#include <QCryptographicHash>
#include <QStringList>

namespace {

bool isMarker(const QByteArray &run)
{
    // With a single "-" allowed, it has to be the one in "KL-", so markerVersion can split there.
    return run.contains("KL-") && run.count('-') == 1 && run.count('.') == 2;
}

} // namespace

QString findVersionMarker(const QByteArray &image)
{
    int start = -1;
    // The extra step at i == size counts as unprintable and closes a run that reaches the end.
    for (int i = 0; i <= image.size(); ++i) {
        const bool printable = i < image.size() && uchar(image.at(i)) >= 0x20 && uchar(image.at(i)) <= 0x7E;
        if (printable) {
            if (start < 0)
                start = i;
            continue;
        }
        if (start >= 0) {
            // An "@" inside a run separates pieces as well.
            for (const QByteArray &piece : image.mid(start, i - start).split('@')) {
                if (isMarker(piece))
                    return QString::fromLatin1(piece);
            }
            start = -1;
        }
    }
    return QString();
}

int markerVersion(const QString &marker)
{
    const QStringList pieces = marker.split(QLatin1Char('-'));
    return pieces.size() == 2 ? versionToInt(pieces.at(1).split(QLatin1Char('.'))) : 0;
}

QString md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}
