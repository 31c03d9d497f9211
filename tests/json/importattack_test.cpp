// The check before an import reads the chosen file and nothing else: the user's file is never
// opened for writing, whether it passes or is refused.
#include "tests/json/importfilefixture.h"

#include <sys/inotify.h>
#include <unistd.h>

using namespace jsontest;

namespace {

using ImportAttackTest = ImportFileTest;

// Whether the file was opened for writing (and closed) or changed since the watch began.
class WriteWatch
{
public:
    explicit WriteWatch(const QString &path)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0);
        EXPECT_GE(inotify_add_watch(m_fd, path.toUtf8().constData(), IN_CLOSE_WRITE | IN_MODIFY), 0);
    }
    ~WriteWatch() { ::close(m_fd); }
    // Events are queued as the file is closed, so whatever the check did is seen here.
    bool written() const
    {
        char events[4096];
        return ::read(m_fd, events, sizeof events) > 0;
    }

private:
    int m_fd;
};

TEST_F(ImportAttackTest, TheCheckNeverOpensTheChosenFileForWriting)
{
    unit.open(5);
    struct Case
    {
        const char *what;
        std::function<void()> craft;
        bool passes;
    };
    const Case cases[] = {
        {"the unit's own settings", [] {}, true},
        {"a temperature unit of 200", [] { putU8Key(1007, 200); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        makeFile(QStringLiteral("chosen.kls"), c.craft);
        const WriteWatch watch(importDir.filePath(QStringLiteral("chosen.kls")));
        QJsonObject document;
        EXPECT_EQ(check(QStringLiteral("chosen.kls"), document), c.passes)
            << QJsonDocument(document).toJson().toStdString();
        EXPECT_FALSE(watch.written());
    }
}

} // namespace
