#pragma once
// What the firmware check reads from an image: the version marker embedded in it and its
// MD5 checksum.
#include <QByteArray>
#include <QString>

// The first printable run (bytes 0x20 to 0x7E between other bytes) that contains "KL-"
// and splits into exactly two pieces at "-" and three at "." (such as "KL-1.6.5"); empty
// when the image holds none.
QString findVersionMarker(const QByteArray &image);
// versionToInt of the marker's part after "-" ("KL-1.6.5" gives 10605); 0 without one.
int markerVersion(const QString &marker);
// The MD5 digest as 32 lower-case hexadecimal digits.
QString md5Hex(const QByteArray &bytes);
