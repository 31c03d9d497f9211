#pragma once
// A choice of the user's kept in the application's persistent settings store (Tarn.conf):
// written out at once and confirmed, so that the caller can say whether it was kept.
#include <QString>
#include <QVariant>

namespace StoredChoice {

// Stores value under key and writes the store out. Empty when the file took it; else why
// not (the store still holds the value for this run and tries again at its next write).
QString store(const QString &key, const QVariant &value);

} // namespace StoredChoice
