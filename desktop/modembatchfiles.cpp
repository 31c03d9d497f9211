/*
 * Writes one Windows batch file per unit into a folder, each with its own port. generate() first
 * clears out the files of an earlier run, then checks each unit, builds its name and content and
 * writes it; a unit ends up in exactly one of the lists refused, failed or written. The clean-up
 * and the serial check share one pattern, so a file written here is recognised and removed by the
 * next run.
 */
#include "desktop/modembatchfiles.h"

#include "frame/ownfile.h"
#include "frame/tarnconstants.h"
#include "json/checkipv4text.h"
#include "session/dialerlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace ModemBatchFiles {

namespace {

// One to 12 characters, the first a letter or digit. No blank, quote, slash or percent sign can
// pass, so a serial cannot leave the folder or change the meaning of a batch line. Widening the
// pattern affects the clean-up as well.
const QString serialPattern = QStringLiteral("[A-Za-z0-9][A-Za-z0-9_-]{0,11}");

} // namespace

bool isBatchSerial(const QString &serial)
{
    // \z matches only at the very end, whereas $ would also accept a serial followed by a line
    // break.
    static const QRegularExpression pattern(QStringLiteral("\\A%1\\z").arg(serialPattern));
    return pattern.match(serial).hasMatch();
}

QString fileName(const QString &serial, int port)
{
    return QStringLiteral("Update_%1_port_%2.bat").arg(serial).arg(port);
}

QByteArray content(const QString &serial, const QString &ip, int port)
{
    // Written as a Windows text file: every line ends in CR LF.
    QString text = QStringLiteral("rem serial: %1\n").arg(serial);
    text += QStringLiteral("Rmup.exe -r PX-4.3.14-ZEP -u %1 -p %2 -noipterm").arg(ip).arg(port);
    text += QStringLiteral("\n\n");
    text += QStringLiteral("pause\n\n");
    // Done once over the finished text, so the pieces above must use a bare "\n"; a "\r\n" among
    // them would end up with two CRs.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text.toLocal8Bit();
}

int removeOwnBatchFiles(const QString &folder)
{
    static const QRegularExpression ownName(QStringLiteral("\\AUpdate_%1_port_[0-9]+\\.bat\\z").arg(serialPattern));
    const QDir dir(folder);
    int removed = 0;
    // QDir::System is needed to list links whose target is gone; without it they would be left
    // behind.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!ownName.match(entry.fileName()).hasMatch())
            continue;
        // A link goes, never what it points at; anything else of that name stays, and so does
        // whatever another user put there.
        struct stat st;
        // lstat() describes the link itself, not its target, and st is read only after the call
        // succeeded. The effective user must own the entry.
        if (::lstat(QFile::encodeName(entry.absoluteFilePath()).constData(), &st) != 0
            || !(S_ISLNK(st.st_mode) || S_ISREG(st.st_mode)) || st.st_uid != ::geteuid())
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            ++removed;
        else
            qCWarning(main_d).noquote() << "ModemBatchFiles: cannot delete" << entry.absoluteFilePath();
    }
    return removed;
}

Outcome generate(const QString &folder, const QList<Unit> &units)
{
    Outcome outcome;
    outcome.removed = removeOwnBatchFiles(folder);

    int port = firstPort;
    for (const Unit &unit : units) {
        // The port is used up before the checks, so a refused unit leaves a gap and does not shift
        // the others: of three units with the second refused, the files get firstPort and
        // firstPort + 2.
        const int unitPort = port++;
        QString refusal;
        if (!isBatchSerial(unit.serial))
            refusal = QStringLiteral("serial number %1 is no plain serial number")
                          .arg(QString::fromLatin1(unit.serial.toUtf8().toPercentEncoding()));
        else if (!checkIpv4Text(unit.ip, true))
            refusal = QStringLiteral("unit %1: %2 is no IPv4 address")
                          .arg(unit.serial, QString::fromLatin1(unit.ip.toUtf8().toPercentEncoding()));
        // The refused text is percent-encoded in the message, so "A 1" appears as "A%201" and
        // control characters cannot disturb the log. One bad unit does not stop the rest.
        if (!refusal.isEmpty()) {
            qCWarning(main_d).noquote() << "ModemBatchFiles: no batch file:" << refusal;
            outcome.refused << refusal;
            continue;
        }
        const QString path = QDir(folder).filePath(fileName(unit.serial, unitPort));
        // Only a link left by someone else can stand here now, planted even after the
        // clean-up: it is replaced, never written through.
        const int error = OwnFile::writeReplacing(QFile::encodeName(path), content(unit.serial, unit.ip, unitPort));
        if (error != 0) {
            qCWarning(main_d).noquote() << "ModemBatchFiles: cannot write" << path << qt_error_string(error);
            outcome.failed << path;
            continue;
        }
        outcome.written << path;
    }
    return outcome;
}

QList<Unit> unitsOf(const DialerList &list)
{
    QList<Unit> units;
    // The order is kept, since generate() hands out the ports by position in the list.
    for (const DialerInfo *info : list.items())
        units.append({info->serial, info->ip});
    return units;
}

} // namespace ModemBatchFiles
