// The small request bodies of the POST routes: each member only in its own type and within
// its bounds; a body that is no JSON object is refused whole.
#include "json/requestbody.h"
#include "json/tofromjson.h"
#include "tests/support/logcapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Feeds hand-written bodies to the ToFromJson readers for passwords, command lines, output
// switches and file names, and compares both the verdict and the value handed back. The text tests
// start from the shared rows of refusedBodies() and add their own for the bounds of one member. A
// refused text or file name comes back as an empty string, while a refused output switch leaves
// the caller's variables alone. The file tests work in a temporary folder with links into a second
// one, which shows whether a name is also judged by where it leads.
struct TextCase {
    const char *what;
    QByteArray body;
    bool accepted;
    QString text;  // the reader's result
};

QString repeated(int count, char c = 'x')
{
    return QString(count, QLatin1Char(c));
}

// The text goes in without JSON escaping, so a caller can pass an escape such as \\n and have the
// JSON parser decode it; a bare quotation mark would end the string early. toUtf8() makes two
// bytes of a character such as U+00E4, which matters for the byte bounds.
QByteArray bodyWith(const char *member, const QString &text)
{
    return QStringLiteral("{\"%1\": \"%2\"}").arg(QLatin1String(member), text).toUtf8();
}

// What every text reader refuses, whatever its member.
std::vector<TextCase> refusedBodies(const char *member)
{
    // Apart from the empty, non-JSON and non-object rows, these are well-formed objects, so it is
    // the member's name, type or content that has to be refused. The last row is valid too, since
    // blanks may follow the object: for loginPasswd it has 21 + 4096 = 4117 bytes, and only its
    // size speaks against it.
    return {
        {"an empty body", QByteArray(), false, QString()},
        {"no JSON", "loginPasswd=geheim", false, QString()},
        {"an array", QByteArray("[\"") + member + "\"]", false, QString()},
        {"a string", "\"geheim\"", false, QString()},
        {"no such member", "{\"other\": \"geheim\"}", false, QString()},
        {"a member in other letter case", bodyWith(member, "geheim").toUpper(), false, QString()},
        {"a number", QByteArray("{\"") + member + "\": 4711}", false, QString()},
        {"null", QByteArray("{\"") + member + "\": null}", false, QString()},
        {"an object", QByteArray("{\"") + member + "\": {}}", false, QString()},
        {"a NUL inside", QByteArray("{\"") + member + "\": \"ab\\u0000cd\"}", false, QString()},
        {"a body over 4 KiB", bodyWith(member, "ok").append(QByteArray(4096, ' ')), false, QString()},
    };
}

class RequestBodyTest : public ::testing::Test {
protected:
    ToFromJson json;
};

} // namespace

TEST_F(RequestBodyTest, LoginPasswordsAreTakenAsStringsWithinTheirBound)
{
    std::vector<TextCase> cases = refusedBodies("loginPasswd");
    cases.push_back({"a password", bodyWith("loginPasswd", "geheim"), true, QStringLiteral("geheim")});
    // The text is the same as after a refusal, so only the accepted flag tells an empty password
    // from a refused one.
    cases.push_back({"an empty password", bodyWith("loginPasswd", ""), true, QString()});
    cases.push_back({"blanks stay", bodyWith("loginPasswd", " a b "), true, QStringLiteral(" a b ")});
    cases.push_back({"64 bytes", bodyWith("loginPasswd", repeated(64)), true, repeated(64)});
    cases.push_back({"65 bytes", bodyWith("loginPasswd", repeated(65)), false, QString()});
    // The bound counts UTF-8 bytes, not characters: 33 characters of two bytes make 66, which is
    // over 64.
    cases.push_back({"33 two-byte characters", bodyWith("loginPasswd", QString(33, QChar(0xE4))), false, QString()});
    for (const TextCase &c : cases) {
        // Starts as the opposite of what is expected, so a reader that leaves the flag unwritten,
        // on success or on refusal, fails the row.
        bool accepted = !c.accepted;
        EXPECT_EQ(json.loginPasswdFromJson(c.body, &accepted), c.text) << c.what;
        EXPECT_EQ(accepted, c.accepted) << c.what;
    }
}

TEST_F(RequestBodyTest, CommandLinesFitTheUnitsFieldAndHoldNoControlCharacters)
{
    std::vector<TextCase> cases = refusedBodies("cliCommand");
    cases.push_back({"a command", bodyWith("cliCommand", "dbg level 3"), true, QStringLiteral("dbg level 3")});
    // With the two bytes of the line end, 38 come to 40; the next row would need 41.
    cases.push_back({"38 bytes, room for CR LF", bodyWith("cliCommand", repeated(38)), true, repeated(38)});
    cases.push_back({"39 bytes", bodyWith("cliCommand", repeated(39)), false, QString()});
    // The doubled backslash leaves the escape for the JSON parser. The body is thus valid JSON and
    // the line feed appears only in the decoded text; a raw one would already make the JSON
    // malformed and test something else.
    cases.push_back({"a line feed inside", bodyWith("cliCommand", "reset\\nerase"), false, QString()});
    cases.push_back({"a carriage return", bodyWith("cliCommand", "reset\\r"), false, QString()});
    cases.push_back({"a tab", bodyWith("cliCommand", "a\\tb"), false, QString()});
    for (const TextCase &c : cases) {
        bool accepted = !c.accepted;
        EXPECT_EQ(json.cliCommandFromJson(c.body, &accepted), c.text) << c.what;
        EXPECT_EQ(accepted, c.accepted) << c.what;
    }
}

TEST_F(RequestBodyTest, ARefusalIsLoggedWithoutTheValue)
{
    tarntest::LogCapture log;
    bool accepted = true;
    json.loginPasswdFromJson(bodyWith("loginPasswd", repeated(70, 's')), &accepted);
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("::loginPasswdFromJson(): refused: loginPasswd has more than 64 bytes")));
    // Three letters are enough to find a piece of the value, and two would be too few: the "ss" in
    // the member's name loginPasswd is part of the expected message.
    EXPECT_FALSE(log.contains(QStringLiteral("sss")));
}

TEST_F(RequestBodyTest, AnOutputSwitchNamesAChannelAndOnOrOff)
{
    struct Case {
        const char *body;
        bool result;
        quint8 chNr;
        quint8 set;
    };
    // Channels run from 0 to 7 and the switch is 0 or 1, each a JSON number with a whole value, so
    // 7.0 passes and 2.5 does not. The row with 258 catches a reader that narrows to eight bits
    // before checking, as 258 - 256 = 2 would pass for a channel.
    const Case cases[] = {
        {R"({"chNr": 3, "set": 1})", true, 3, 1},
        {R"({"set": 0, "chNr": 0})", true, 0, 0},
        {R"({"chNr": 7, "set": 0})", true, 7, 0},
        {R"({"chNr": 7.0, "set": 1.0})", true, 7, 1},
        // Left as they were by every refusal:
        {R"({"chNr": 8, "set": 1})", false, 99, 99},
        {R"({"chNr": 258, "set": 1})", false, 99, 99},
        {R"({"chNr": -1, "set": 1})", false, 99, 99},
        {R"({"chNr": 3, "set": 2})", false, 99, 99},
        {R"({"chNr": 3, "set": -1})", false, 99, 99},
        {R"({"chNr": 3})", false, 99, 99},
        {R"({"set": 1})", false, 99, 99},
        {R"({"chNr": 2.5, "set": 1})", false, 99, 99},
        {R"({"chNr": "3", "set": true})", false, 99, 99},
        {R"({"chNr": 3, "set": true})", false, 99, 99},
        {R"({"chNr": 1e300, "set": 1})", false, 99, 99},
        {R"([3, 1])", false, 99, 99},
        {"", false, 99, 99},
        {"{\"chNr\": 3, \"set\": 1", false, 99, 99},
    };
    for (const Case &c : cases) {
        // 99 is outside both ranges and set anew for each row. With chNr 3 and set 2 the channel
        // alone is good, yet it must stay 99: both members have to be checked before either is
        // written.
        quint8 chNr = 99;
        quint8 set = 99;
        EXPECT_EQ(json.outputFromJson(c.body, chNr, set), c.result) << c.body;
        EXPECT_EQ(chNr, c.chNr) << c.body;
        EXPECT_EQ(set, c.set) << c.body;
    }
}

TEST(PlainFileNameTest, NamesWithoutAFolderOnly)
{
    // Names are judged by code point, not by 16-bit unit: U+1F600 and U+E0001 are both stored as
    // surrogate pairs, but the first is a symbol and passes while the second is an invisible tag
    // and does not. Two dots in a row are refused even within a name, and a backslash is refused
    // like a slash.
    const struct {
        QString name;
        bool plain;
    } cases[] = {
        {QStringLiteral("KL0012345.kls"), true},
        {QStringLiteral("unit settings 2.kls"), true},
        {QStringLiteral(".hidden"), true},
        {repeated(255), true},
        {repeated(256), false},
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("a..kls"), false},
        {QStringLiteral("../unit.kls"), false},
        {QStringLiteral("/etc/passwd"), false},
        {QStringLiteral("sub/unit.kls"), false},
        {QStringLiteral("sub\\unit.kls"), false},
        {QStringLiteral("unit.kls") + QChar(0) + QStringLiteral(".txt"), false},
        {QStringLiteral("unit\n.kls"), false},
        // Letters and symbols of any script, also beyond the first 65,536 characters.
        {QStringLiteral("Zähler 3 – Keller.kls"), true},
        {QStringLiteral("機器.kls"), true},
        {QStringLiteral("unit \U0001F600.kls"), true},
        // Characters that hide what the name is or break it into lines.
        {QStringLiteral("unit\u202Eslk.exe"), false}, // right-to-left override
        {QStringLiteral("unit\u0085.kls"), false},     // next line (C1 control)
        {QStringLiteral("unit\u009B.kls"), false},     // C1 control sequence introducer
        {QStringLiteral("\uFEFFunit.kls"), false},     // zero-width no-break space
        {QStringLiteral("unit\u200B.kls"), false},     // zero-width space
        {QStringLiteral("unit\u2066.kls"), false},     // left-to-right isolate
        {QStringLiteral("unit\u00AD.kls"), false},     // soft hyphen
        {QStringLiteral("unit\u2028.kls"), false},     // line separator
        {QStringLiteral("unit\u2029.kls"), false},     // paragraph separator
        {QStringLiteral("unit\U000E0001.kls"), false}, // language tag, beyond 65,536
        {QStringLiteral("unit") + QChar(0xD800) + QStringLiteral(".kls"), false}, // half a pair
        {QStringLiteral("unit") + QChar(0xDC00) + QStringLiteral(".kls"), false},
        {QStringLiteral("unit\x7F.kls"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isPlainFileName(c.name), c.plain) << c.name.toStdString();
}

class FileBodyTest : public RequestBodyTest {
protected:
    // A failed ASSERT here keeps the test body from running, so no row is judged against a
    // half-built folder.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(outside.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
        // Opening for writing is what creates the file; it stays empty, as only its presence
        // counts.
        QFile file(folder.filePath(QStringLiteral("unit.kls")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QFile secret(outside.filePath(QStringLiteral("secret.kls")));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        ASSERT_TRUE(QFile::link(secret.fileName(), folder.filePath(QStringLiteral("link.kls"))));
        // The target is never created, so the link is there while the file it names is not. A
        // check that only asks whether the target exists would take this for a free name.
        ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("new.kls")), folder.filePath(QStringLiteral("dangling.kls"))));
    }

    QTemporaryDir folder;
    QTemporaryDir outside;
};

TEST_F(FileBodyTest, AFileIsANameInTheCallersFolder)
{
    // With true a name that is not in the folder yet is accepted, as new.kls shows; with false it
    // must be there already. The subfolder passes both ways, so being a regular file is not asked
    // for. Both links are refused either way because they lead out of the folder.
    const struct {
        const char *body;
        QString forExport;  // folderMustExist true
        QString forImport;  // folderMustExist false
    } cases[] = {
        {R"({"file": "unit.kls"})", QStringLiteral("unit.kls"), QStringLiteral("unit.kls")},
        {R"({"file": "new.kls"})", QStringLiteral("new.kls"), QString()},
        {R"({"file": "sub"})", QStringLiteral("sub"), QStringLiteral("sub")},
        {R"({"file": "link.kls"})", QString(), QString()},
        {R"({"file": "dangling.kls"})", QString(), QString()},
        {R"({"file": "sub/x.kls"})", QString(), QString()},
        {R"({"file": "../unit.kls"})", QString(), QString()},
        {R"({"file": ".."})", QString(), QString()},
        {R"({"file": "unit.kls\u0000.txt"})", QString(), QString()},
        {R"({"file": 12})", QString(), QString()},
        {R"({"other": "unit.kls"})", QString(), QString()},
        {R"("unit.kls")", QString(), QString()},
    };
    for (const auto &c : cases) {
        // The result is the bare name as sent, not a path joined with the folder.
        EXPECT_EQ(json.fileFromJson(c.body, folder.path(), true), c.forExport) << c.body;
        EXPECT_EQ(json.fileFromJson(c.body, folder.path(), false), c.forImport) << c.body;
    }
    // A name absolute in itself stays a name of the folder.
    const QByteArray absolute = QStringLiteral("{\"file\": \"%1\"}").arg(folder.filePath(QStringLiteral("unit.kls"))).toUtf8();
    // The path leads to a file that does exist in this very folder, so it is refused for its form
    // alone.
    EXPECT_EQ(json.fileFromJson(absolute, folder.path(), false), QString());
}

TEST_F(FileBodyTest, AFolderThatDoesNotExistTakesNoFile)
{
    // filePath() only puts the path together and creates nothing.
    const QString missing = folder.filePath(QStringLiteral("missing"));
    EXPECT_EQ(json.fileFromJson(R"({"file": "unit.kls"})", missing, true), QString());
    EXPECT_EQ(json.fileFromJson(R"({"file": "unit.kls"})", missing, false), QString());
}
