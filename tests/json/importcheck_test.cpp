// The check of a settings file before it is imported: three fixed settings against the
// unit's, read from a file of the import folder only.
#include "json/tofromjson.h"
#include "settings/typedsettings.h"
#include "store/boardflash.h"
#include "tests/support/logcapture.h"
#include "tests/support/storeimage.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Makes small settings images that differ in version, hardware type or special text and runs the
// import check on them against the unit's image. The store works on one open image at a time:
// makeImage moves it to the file being made, and openUnit has to bring it back before a check.
// Each check yields a verdict and a JSON document, and expectUnitOpen then confirms that the store
// is reading the unit's image again. The later tests cover files that are no image, leaked
// descriptors, and names or links that lead out of the import folder.
struct Identity {
    int settingsVersion;
    const char *hwtype;
    const char *special;
};

const Identity unitIdentity{5, "KLT4-4220", "std"};

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts this process's descriptors through Linux's /proc. QDir::System is needed to list entries
// that point at sockets, pipes or devices. The descriptor that the listing itself uses is in every
// count, so it cancels out when two counts are compared.
int openFiles()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size());
}

class ImportCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(unitDir.isValid() && importDir.isValid() && outsideDir.isValid());
        uint16_t count = 0;
        // The schema of version 5 is in place before the first image is written, and it stays in
        // use for images that claim another version, such as the 3 in the case table.
        const SchemaEntry *table = schemaTableOfVersion(5, &count);
        ASSERT_EQ(altSettingsSetSchemaTable(table, count), 0);
        altSettingsSetSchemaType(5);
        unitImage = unitDir.filePath(QStringLiteral("KL0012345.kls"));
        makeImage(unitImage, unitIdentity);
        openUnit();
    }
    // Runs before the fixture's members are destroyed, so the store lets go of its image while the
    // temporary folders still exist, and the next test starts afresh.
    void TearDown() override { DbStoreResetForTest(); }

    // Writes only the three settings that the check compares, and leaves the store on the new
    // image; callers follow up with openUnit.
    static void makeImage(const QString &path, const Identity &identity)
    {
        ASSERT_EQ(Board_Flash_Open(path.toUtf8().constData(), 1), 1);
        DbStoreInit(0);
        putU8Key(65002, uint8_t(identity.settingsVersion));
        putTextKey(65005, identity.hwtype);
        putTextKey(65010, identity.special);
        DbStoreInit(0);
    }

    void openUnit()
    {
        ASSERT_EQ(Board_Flash_Open(unitImage.toUtf8().constData(), 0), 1);
        DbStoreInit(0);
    }

    QString importFile(const QString &name, const Identity &identity)
    {
        const QString path = importDir.filePath(name);
        makeImage(path, identity);
        openUnit();
        return path;
    }

    // The folder is a parameter because some tests pass another one than importDir. Text that is
    // no JSON object leaves the document empty, whatever it held before.
    bool check(const QString &folder, const QString &name, QJsonObject &document)
    {
        QByteArray text;
        const bool match = json.importMismatchToJson(unitImage, folder, name, text);
        document = QJsonDocument::fromJson(text).object();
        return match;
    }

    // The store reads the unit's image.
    static void expectUnitOpen()
    {
        // A store left on the checked file is noticed only where that file's identity differs:
        // after a KLQ2-2000 file the first line would fail, after a copy of the unit's identity
        // none would.
        EXPECT_EQ(getQStringSettingValue(65005), QLatin1String(unitIdentity.hwtype));
        EXPECT_EQ(getQStringSettingValue(65010), QLatin1String(unitIdentity.special));
        EXPECT_EQ(getUint8SettingValue(65002), unitIdentity.settingsVersion);
    }

    QTemporaryDir unitDir;
    QTemporaryDir importDir;
    QTemporaryDir outsideDir;
    QString unitImage;
    ToFromJson json;
};

} // namespace

// The three mismatch flags are there in every case, while an org/new pair joins only the flag that
// is true. QJsonObject compares without regard to order, so the rows may list their members
// freely.
TEST_F(ImportCheckTest, TheDocumentNamesWhatDiffers)
{
    const struct {
        const char *what;
        Identity file;
        bool match;
        QJsonObject document;
    } cases[] = {
        {"a file of the same unit", unitIdentity, true,
         {{"hwtypeMismatch", false}, {"setVersionMismatch", false}, {"specialMismatch", false}}},
        {"another hardware type", {5, "KLQ2-2000", "std"}, false,
         {{"hwtypeMismatch", true}, {"orgHwtype", "KLT4-4220"}, {"newHwtype", "KLQ2-2000"},
          {"setVersionMismatch", false}, {"specialMismatch", false}}},
        {"letter case counts", {5, "klt4-4220", "std"}, false,
         {{"hwtypeMismatch", true}, {"orgHwtype", "KLT4-4220"}, {"newHwtype", "klt4-4220"},
          {"setVersionMismatch", false}, {"specialMismatch", false}}},
        {"another special", {5, "KLT4-4220", "xtr"}, false,
         {{"hwtypeMismatch", false}, {"setVersionMismatch", false}, {"specialMismatch", true},
          {"orgSpecial", "std"}, {"newSpecial", "xtr"}}},
        {"all three", {3, "KLR8-0008", "A"}, false,
         {{"hwtypeMismatch", true}, {"orgHwtype", "KLT4-4220"}, {"newHwtype", "KLR8-0008"},
          {"specialMismatch", true}, {"orgSpecial", "std"}, {"newSpecial", "A"},
          {"setVersionMismatch", true}, {"orgSetVersion", 5}, {"newSetVersion", 3}}},
    };
    for (const auto &c : cases) {
        const QString path = importFile(QStringLiteral("chosen.kls"), c.file);
        // Read after the image is finished and the store has moved back to the unit, so a later
        // difference can only come from the check.
        const QByteArray bytes = fileBytes(path);
        QJsonObject document;
        EXPECT_EQ(check(importDir.path(), QStringLiteral("chosen.kls"), document), c.match) << c.what;
        EXPECT_EQ(document, c.document) << c.what;
        // Only the last row gets here; the versions must be JSON numbers, not text.
        if (document.contains(QStringLiteral("orgSetVersion"))) {
            EXPECT_TRUE(document.value(QStringLiteral("orgSetVersion")).isDouble());
        }
        expectUnitOpen();
        EXPECT_EQ(fileBytes(path), bytes) << c.what << ": the file was written";
    }
}

TEST_F(ImportCheckTest, TheUnitsOwnImageAgreesWithItself)
{
    QJsonObject document;
    EXPECT_TRUE(check(unitDir.path(), QStringLiteral("KL0012345.kls"), document));
    // Just the three flags, so no org/new pair was added although the chosen file and the unit's
    // image are one and the same.
    EXPECT_EQ(document.size(), 3);
    expectUnitOpen();
}

TEST_F(ImportCheckTest, AFileThatIsNoSettingsImageReadsAsEmpty)
{
    const QString path = importDir.filePath(QStringLiteral("notes.kls"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a settings image\n");
    // QFile buffers what is written, so the file has to be closed before the check can find the
    // text in it.
    file.close();
    QJsonObject document;
    EXPECT_FALSE(check(importDir.path(), QStringLiteral("notes.kls"), document));
    // The check gives no error but compares an empty identity, with hardware type "" and version
    // 0, which cannot match the unit's.
    EXPECT_EQ(document.value(QStringLiteral("newHwtype")), QJsonValue(QString()));
    EXPECT_EQ(document.value(QStringLiteral("newSetVersion")), QJsonValue(0));
    // The store must not turn a file it does not recognise into an image of its own.
    EXPECT_EQ(fileBytes(path), QByteArray("not a settings image\n"));
    expectUnitOpen();
}

TEST_F(ImportCheckTest, RepeatedChecksLeaveNoFileOpen)
{
    importFile(QStringLiteral("chosen.kls"), {5, "KLQ2-2000", "std"});
    // Counted with the unit's image already open again, so that descriptor is in both counts. One
    // descriptor leaked per check would end at before + 50.
    const int before = openFiles();
    for (int i = 0; i < 50; ++i) {
        QJsonObject document;
        check(importDir.path(), QStringLiteral("chosen.kls"), document);
    }
    EXPECT_EQ(openFiles(), before);
    expectUnitOpen();
}

TEST_F(ImportCheckTest, NothingOutsideTheImportFolderIsReadOrCompared)
{
    // Differs from the unit in all three settings, so a check that did read it would fill the
    // document with mismatches instead of a lone error.
    makeImage(outsideDir.filePath(QStringLiteral("outside.kls")), {3, "KLQ2-2000", "xtr"});
    openUnit();
    ASSERT_TRUE(QFile::link(outsideDir.filePath(QStringLiteral("outside.kls")), importDir.filePath(QStringLiteral("link.kls"))));
    ASSERT_TRUE(QFile::link(outsideDir.path(), importDir.filePath(QStringLiteral("away"))));
    ASSERT_TRUE(QDir(importDir.path()).mkdir(QStringLiteral("folder.kls")));
    // QTemporaryDir puts its folders side by side, so this path does lead to the outside file and
    // the refusal is owed to the form of the name, not to a missing file.
    const QString outsideRelative = QStringLiteral("../") + QDir(outsideDir.path()).dirName() + QStringLiteral("/outside.kls");

    const struct {
        const char *what;
        QString folder;
        QString name;
        // Part of the expected error text, which also fixes which rule answers first: in the row
        // with the missing folder the file is missing as well, yet the folder is what gets
        // reported.
        const char *why;
    } cases[] = {
        {"a path up and out", importDir.path(), outsideRelative, "no plain name"},
        {"a path down", importDir.path(), QStringLiteral("away/outside.kls"), "no plain name"},
        {"an absolute path", importDir.path(), outsideDir.filePath(QStringLiteral("outside.kls")), "no plain name"},
        {"the parent", importDir.path(), QStringLiteral(".."), "no plain name"},
        {"a link out", importDir.path(), QStringLiteral("link.kls"), "outside the import folder"},
        {"a folder", importDir.path(), QStringLiteral("folder.kls"), "no regular file"},
        {"a missing file", importDir.path(), QStringLiteral("missing.kls"), "does not exist"},
        {"a missing folder", importDir.filePath(QStringLiteral("none")), QStringLiteral("chosen.kls"), "folder does not exist"},
        {"a name with a NUL", importDir.path(), QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "no plain name"},
    };
    for (const auto &c : cases) {
        // A fresh capture for each row, so the warning found below belongs to this row and not to
        // an earlier one.
        tarntest::LogCapture log;
        QJsonObject document;
        EXPECT_FALSE(check(c.folder, c.name, document)) << c.what;
        EXPECT_EQ(document.keys(), QStringList{"error"}) << c.what;
        EXPECT_TRUE(document.value(QStringLiteral("error")).toString().contains(QLatin1String(c.why))) << c.what;
        EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("::importMismatchToJson(): not checked:"))) << c.what;
        expectUnitOpen();
    }
    // The store did not create the missing file.
    EXPECT_FALSE(QFileInfo::exists(importDir.filePath(QStringLiteral("missing.kls"))));
    // The three are link.kls, away and folder.kls, all made above; a file left behind by a check
    // would raise the count.
    EXPECT_EQ(QDir(importDir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size(), 3);
}

// A link in the path to the folder is fine, whereas a link inside the folder that leads out of it
// is refused, as link.kls was above.
TEST_F(ImportCheckTest, AFolderReachedThroughALinkIsTheFolder)
{
    importFile(QStringLiteral("chosen.kls"), unitIdentity);
    const QString linkedFolder = outsideDir.filePath(QStringLiteral("imports"));
    ASSERT_TRUE(QFile::link(importDir.path(), linkedFolder));
    QJsonObject document;
    EXPECT_TRUE(check(linkedFolder, QStringLiteral("chosen.kls"), document));
    expectUnitOpen();
}
