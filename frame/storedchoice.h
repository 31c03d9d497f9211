#pragma once
// A choice of the user's kept in the application's persistent settings store (Tarn.conf):
// written out at once and confirmed, so that the caller can say whether it was kept.
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace StoredChoice {

// Stores value under key and writes the store out. Empty when the file took it; else why
// not (the store still holds the value for this run and tries again at its next write).
QString store(const QString &key, const QVariant &value);
// The same for several keys at once: all are in the file, or the reason why not.
QString store(const QVariantMap &values);

// What the user and the log are told of a choice (what) that the file did not take (why).
QString notKeptText(const QString &what, const QString &why);

} // namespace StoredChoice
