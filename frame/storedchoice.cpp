#include "frame/storedchoice.h"

#include "frame/settingsstore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryFile>

namespace StoredChoice {

namespace {

// QSettings tells only that the file could not be replaced: a file of the same size put
// beside it tells why (a read-only or missing folder, a full disk).
QString whyNotWritten(const QString &file)
{
    const QFileInfo info(file);
    QTemporaryFile probe(info.absolutePath() + QStringLiteral("/.probe-XXXXXX"));
    if (!probe.open())
        return probe.errorString();
    const QByteArray bytes(int(qMax<qint64>(info.size(), 1)), '\n');
    if (probe.write(bytes) != bytes.size() || !probe.flush())
        return probe.errorString();
    return QStringLiteral("the file could not be replaced");
}

} // namespace

QString store(const QString &key, const QVariant &value)
{
    return store(QVariantMap{{key, value}});
}

QString store(const QVariantMap &values)
{
    // Not written into a folder another user may have put in the store's place.
    const QString notTaken = SettingsStore::whyNotTaken();
    if (!notTaken.isEmpty())
        return notTaken;
    QSettings settings;
    // Qt's write would wait for the lock without end: one held longer than the other
    // program's write takes leaves the choice out of the file.
    QLockFile lock(settings.fileName() + QStringLiteral(".lock"));
    if (!lock.tryLock(SettingsStore::lockWaitMs) && lock.error() == QLockFile::LockFailedError)
        return QStringLiteral("%1 cannot be written: its lock is held").arg(SettingsStore::filePath());
    lock.unlock();
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        settings.setValue(value.key(), value.value());
    settings.sync();
    // A store it cannot parse is written anew all the same (FormatError): only a failed
    // write leaves the choice out of the file.
    if (settings.status() != QSettings::AccessError)
        return QString();
    return QStringLiteral("%1 cannot be written: %2")
        .arg(SettingsStore::filePath(), whyNotWritten(settings.fileName()));
}

QString notKeptText(const QString &what, const QString &why)
{
    return QCoreApplication::translate("StoredChoice", "%1 applies to this run only: %2").arg(what, why);
}

} // namespace StoredChoice
