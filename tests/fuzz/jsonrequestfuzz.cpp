// Fuzz target of the request-body readers of the POST routes: a body goes to one reader.
//
// Input byte 0 chooses the reader (its value modulo 5): the login password, the command
// line, the file name of an export, the file name of an import, the output switch. The rest
// is the body.
//
// Besides crashes it stops on a result that breaks the readers' promises:
//   - an accepted password or command line beyond its bound, or with a NUL or (command)
//     a control character; a refused one that is not empty;
//   - a file name that is no plain name, is a link, or (import) names nothing in the folder;
//   - an output switch accepted outside channel 0 to 7 and state 0 or 1, or one refused
//     that changed the caller's values.
#include "json/requestbody.h"
#include "json/tofromjson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

namespace {

char folderPath[] = "/tmp/json-request-fuzz-XXXXXX";
ToFromJson *json = nullptr;

[[noreturn]] void fail(const char *what)
{
    fprintf(stderr, "json request fuzz: %s\n", what);
    abort();
}

void ignoreMessages(QtMsgType, const QMessageLogContext &, const QString &)
{
}

void removeFolder()
{
    QDir(QLatin1String(folderPath)).removeRecursively();
}

void checkText(const QString &text, bool accepted, int maxBytes, bool command)
{
    if (!accepted) {
        if (!text.isEmpty())
            fail("a refused text is not empty");
        return;
    }
    if (text.toUtf8().size() > maxBytes)
        fail("an accepted text is beyond its bound");
    if (text.contains(QChar(0)) || (command && hasControlCharacter(text)))
        fail("an accepted text holds a NUL or a control character");
}

void checkFile(const QString &name, bool forImport)
{
    if (name.isEmpty())
        return;
    if (!isPlainFileName(name))
        fail("a file name is no plain name");
    const QFileInfo entry(QDir(QLatin1String(folderPath)).filePath(name));
    if (entry.isSymLink())
        fail("a file name names a link");
    if (forImport && !entry.exists())
        fail("an import names nothing in the folder");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(ignoreMessages);  // the readers' refusal lines
    if (!mkdtemp(folderPath)) {
        perror("mkdtemp");
        abort();
    }
    atexit(removeFolder);
    const QDir folder(QString::fromLatin1(folderPath));
    QFile unit(folder.filePath(QStringLiteral("unit.kls")));
    if (!unit.open(QIODevice::WriteOnly) || !folder.mkdir(QStringLiteral("sub")) ||
        !QFile::link(QStringLiteral("/etc/hostname"), folder.filePath(QStringLiteral("link.kls"))))
        abort();
    json = new ToFromJson;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray body(reinterpret_cast<const char *>(data + 1), int(size - 1));
    bool accepted = false;
    switch (data[0] % 5) {
    case 0:
        checkText(json->loginPasswdFromJson(body, &accepted), accepted, requestbody::maxPasswordBytes, false);
        break;
    case 1:
        checkText(json->cliCommandFromJson(body, &accepted), accepted, requestbody::maxCliCommandBytes, true);
        break;
    case 2:
        checkFile(json->fileFromJson(body, QLatin1String(folderPath), true), false);
        break;
    case 3:
        checkFile(json->fileFromJson(body, QLatin1String(folderPath), false), true);
        break;
    default: {
        quint8 chNr = 0xA5;
        quint8 set = 0x5A;
        if (json->outputFromJson(body, chNr, set)) {
            if (chNr > 7 || set > 1)
                fail("an output switch was accepted out of range");
        } else if (chNr != 0xA5 || set != 0x5A) {
            fail("a refused output switch changed the caller's values");
        }
        break;
    }
    }
    return 0;
}
