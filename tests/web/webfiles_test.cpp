// The web application's files: found in the web root folder only, sent byte for byte with
// their own type, and nothing else of the working folder or beyond it ever leaves, however
// the request target is written.
#include "tests/web/webtestsupport.h"
#include "web/webfiles.h"

#include <QFile>
#include <QLocalServer>

namespace webtest {
namespace {

// Every byte value, with CR LF pairs and a NUL, as a picture or font holds them.
QByteArray binaryBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 512; ++i)
        bytes.append(char(i * 37 % 256));
    bytes.append("\r\n\r\n\0\r\x1a\n", 8);
    return bytes;
}

class WebFilesTest : public WebServerTest
{
protected:
    void SetUp() override
    {
        WebServerTest::SetUp();
        writeFile("app/index.html", "<html>app</html>\r\n");
        writeFile("app/main.js", "let a = 1;\r\nlet b = 2;\r\n");
        writeFile("app/data/texts.json", "{\"a\": 1}\r\n");
        // What the working folder also holds.
        writeFile("KL0012345.kls", binaryBytes());
        writeFile("Tarn_log.txt", "log line\r\n");
        writeFile("dhcpsrv.ini", "[SETTINGS]\r\n");
        writeFile("config.json", "{\"secret\": 1}\n");
        writeFile(".hidden.js", "hidden");
        writeFile("app/.env.js", "hidden");
        writeFile("languages/nl.png", binaryBytes());
        // And beside it.
        ASSERT_TRUE(QDir(top.path()).mkpath("outside"));
        QFile secret(top.filePath("outside/secret.js"));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("secret");
        secret.close();
        ASSERT_TRUE(QFile::link(top.filePath("outside/secret.js"), work.filePath("app/link.js")));
        ASSERT_TRUE(QFile::link(top.filePath("outside"), work.filePath("app/out")));
        enter({"no state", nullptr, false});
    }

    // Not a file: the REST routes answered (424 without a state, on the wire 374).
    void expectNoFile(const QByteArray &target)
    {
        SCOPED_TRACE(target.toStdString());
        const HttpAnswer answer = get(target);
        EXPECT_EQ(answer.status, 374);
        EXPECT_TRUE(answer.body.isEmpty());
    }
};

TEST_F(WebFilesTest, NothingOutsideTheWebApplicationLeaves)
{
    const QByteArray targets[] = {
        // Climbing out.
        "/../outside/secret.js", "/%2e%2e/outside/secret.js", "/%2E%2E/outside/secret.js", "/app/../../outside/secret.js",
        "/..%2foutside%2fsecret.js", "/%2e%2e%2foutside%2fsecret.js", "/.%2e/outside/secret.js",
        "/..\\outside\\secret.js", "/%5c..%5coutside%5csecret.js", "/..%5coutside%5csecret.js", "//etc/passwd",
        "/%2fetc/passwd", "/%2Fetc%2Fpasswd", "//../outside/secret.js", "/./index.html", "/app//index.html",
        // Links that lead out.
        "/link.js", "/out/secret.js",
        // NUL and control characters.
        "/index.html%00.js", "/main.js%00", "/main.js%0a",
        // The program's own files in the working folder.
        "/KL0012345.kls", "/Tarn_log.txt", "/dhcpsrv.ini", "/config.json", "/.hidden.js", "/.env.js", "/%2ehidden.js",
        "/languages/nl.png", "/unit.kls",
        // With a query the target names no file.
        "/main.js?v=2", "/index.html?",
    };
    for (const QByteArray &target : targets)
        expectNoFile(target);
}

TEST_F(WebFilesTest, CommonWebTypesAreSentByteForByte)
{
    const struct
    {
        const char *file;
        const char *target;
        const char *type;
    } cases[] = {
        {"app/logo.png", "/logo.png", "image/png"},
        {"app/logo.PNG", "/logo.PNG", "image/png"},
        {"app/anim.gif", "/anim.gif", "image/gif"},
        {"app/favicon.ico", "/favicon.ico", "image/x-icon"},
        {"app/photo.jpg", "/photo.jpg", "image/jpeg"},
        {"app/photo.jpeg", "/photo.jpeg", "image/jpeg"},
        {"app/icon.svg", "/icon.svg", "image/svg+xml"},
        {"app/font.woff", "/font.woff", "font/woff"},
        {"app/fonts/font.woff2", "/fonts/font.woff2", "font/woff2"},
        {"app/data.json", "/data.json", "application/json"},
        {"app/main.js.map", "/main.js.map", "application/json"},
        {"app/vendor.js", "/vendor.js", "application/javascript"},
        {"app/sub folder/pic.png", "/sub%20folder/pic.png", "image/png"},
    };
    const QByteArray bytes = binaryBytes();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        writeFile(c.file, bytes);
        const HttpAnswer answer = get(c.target);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.header("Content-Type"), c.type);
        EXPECT_EQ(answer.header("Content-Length").toInt(), bytes.size());
        EXPECT_EQ(answer.body, bytes);
        EXPECT_EQ(answer.header("Server"), "Tarn/1.0.0");
    }
}

TEST_F(WebFilesTest, PagesAndStyleSheetsAreReadAsText)
{
    writeFile("app/style.css", "a {\r\n}\r\n");
    const HttpAnswer css = get("/style.css");
    EXPECT_EQ(css.header("Content-Type"), "text/css");
    EXPECT_EQ(css.body, "a {\n}\n");
    EXPECT_EQ(css.header("Content-Length"), "6");

    const HttpAnswer root = get("/");
    EXPECT_EQ(root.status, 200);
    EXPECT_EQ(root.header("Content-Type"), "text/html; charset=\"ISO-8859-1\"");
    EXPECT_EQ(root.body, "<html>app</html>\n");
    EXPECT_EQ(get("/app/../index.html").status, 374);
}

TEST_F(WebFilesTest, TheWorkingFolderOwnWebFilesNeverLeave)
{
    // Files of the web types that lie in the working folder itself, beside the web root:
    // none is sent, whether or not the web root has a file of the same name.
    const char *topFiles[] = {"index.html", "main.js", "report.html", "notes.htm", "style.css", "tool.js",
                              "logo.png", "anim.gif", "favicon.ico", "photo.jpg", "icon.svg", "font.woff2"};
    for (const char *name : topFiles)
        writeFile(name, QByteArray("working folder ") + name);
    for (const char *name : topFiles) {
        const QByteArray target = QByteArray("/") + name;
        const HttpAnswer answer = get(target);
        EXPECT_FALSE(answer.body.contains("working folder")) << name;
        const bool inWebRoot = QFile::exists(work.filePath(QStringLiteral("app/") + QLatin1String(name)));
        EXPECT_EQ(answer.status, inWebRoot ? 200 : 374) << name << (inWebRoot ? " comes from the web root" : " is no web file");
    }
    EXPECT_EQ(get("/").body, "<html>app</html>\n");
    EXPECT_EQ(get("/main.js").body, "let a = 1;\r\nlet b = 2;\r\n");
    EXPECT_EQ(get("/data/texts.json").body, "{\"a\": 1}\r\n");
}

TEST_F(WebFilesTest, AFolderDistBecomesTheWebRootFromTheNextRequest)
{
    EXPECT_EQ(get("/main.js").status, 200);
    writeFile("dist/main.js", "dist();");
    EXPECT_EQ(get("/main.js").body, "dist();");
    EXPECT_EQ(get("/index.html").status, 374) << "the folder app is no longer looked at";
}

TEST_F(WebFilesTest, AFolderOrAnUnreadableFileIsAnError)
{
    ASSERT_TRUE(work.mkpath("app/folder.css"));
    const HttpAnswer folder = get("/folder.css");
    EXPECT_EQ(folder.status, 354);
    EXPECT_TRUE(folder.body.isEmpty());

    // A socket exists but cannot be opened as a file.
    QLocalServer socketFile;
    ASSERT_TRUE(socketFile.listen(work.filePath("app/socket.js")));
    const HttpAnswer unreadable = get("/socket.js");
    EXPECT_EQ(unreadable.status, 353);
    EXPECT_TRUE(unreadable.body.isEmpty());
}

TEST(WebFileTypes, TheTypeFollowsTheSuffixInAnyCase)
{
    EXPECT_EQ(WebFiles::contentTypeOf("a.CSS"), "text/css");
    EXPECT_EQ(WebFiles::contentTypeOf("a.Js"), "application/javascript");
    EXPECT_EQ(WebFiles::contentTypeOf("a.woff2"), "font/woff2");
    EXPECT_TRUE(WebFiles::contentTypeOf("a.kls").isEmpty());
    EXPECT_TRUE(WebFiles::contentTypeOf("a.txt").isEmpty());
    EXPECT_TRUE(WebFiles::contentTypeOf("png").isEmpty());
}

} // namespace
} // namespace webtest
