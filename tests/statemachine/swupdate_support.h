#pragma once
// The firmware check and update in a machine of their own, in front of a simulated unit on
// loopback: the login states of LoginMachine's shape, CheckSwUpdate, DoSwUpdate and a
// stand-in for KL_EditSettings, wired with the transitions of the real tree; a desktop that
// answers the questions as told and keeps what it showed; and a small HTTP server on
// loopback that serves the firmware image.
#include "tests/statemachine/loginmachine.h"
#include "tests/support/testsigner.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QTcpServer>

class CheckSwUpdate;
class DoSwUpdate;

namespace tarntest {

class SwUpdateUi : public FakeSessionUi
{
public:
    QList<bool> answers; // taken in order; No once they run out
    QStringList questions; // "<title>|<text>"
    QStringList warnings;  // "<title>|<text>"
    int reloads = 0;
    int hides = 0;
    int shows = 0;

    bool askYesNo(const QString &title, const QString &text) override
    {
        questions << title + QLatin1Char('|') + text;
        return !answers.isEmpty() && answers.takeFirst();
    }
    void showWarning(const QString &title, const QString &text) override
    {
        warnings << title + QLatin1Char('|') + text;
    }
    void reloadWebView() override { ++reloads; }
    void hideWebView() override { ++hides; }
    void showWebView() override { ++shows; }
};

// Serves fixed bodies by path on 127.0.0.1 (HTTP/1.0 style: one answer, then close),
// optionally late; other paths get 404.
class FileServer
{
public:
    FileServer();
    bool listen();
    QString host() const; // "127.0.0.1:<port>", for TarnConfig::setDownloadHost
    void serve(const QString &path, const QByteArray &body, int delayMs = 0);
    void withdraw(const QString &path) { entries.remove(path); }
    QStringList requests;

private:
    struct Entry
    {
        QByteArray body;
        int delayMs = 0;
    };
    QTcpServer server;
    QHash<QString, Entry> entries;
};

class SwUpdateMachine
{
public:
    explicit SwUpdateMachine(const CommandLineOptions &options = CommandLineOptions());
    ~SwUpdateMachine();

    bool start();
    void select(const LoginUnit &unit);
    bool reach(const QString &stateName, int timeoutMs = 5000);
    QString active() const;
    QStringList eventNames() const;
    // Posts StartSwUpdate with the image, as CheckSwUpdate does (the stand-in of
    // KL_EditSettings takes it too, so that any image can be sent).
    bool postImage(const QByteArray &image, const QString &ipAddr);

    SwUpdateUi ui;
    FakeAdapter adapter;
    std::unique_ptr<UnitSession> session;
    std::unique_ptr<TarnStateMachine> machine;
    QList<LoginMachine::Event> events;
    DoSwUpdate *doSwUpdate = nullptr;
    CheckSwUpdate *checkSwUpdate = nullptr;
};

// The login fixture with an application-data folder for the firmware files, and the
// test publisher's keyring as the program's.
class SwUpdateTest : public LoginStateTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The test publisher whose keyring the program trusts, and a stranger to it.
    static TestSigner &publisher();
    static TestSigner &stranger();

    // An image of `size` bytes (at least 16) holding the marker "KL-<version>".
    static QByteArray image(int size, const QString &version);
    // The version file, signed by the publisher, and the image of the variant into the
    // application-data folder; the firmware line names md5 unless it is null.
    void placeFiles(const QString &variant, const QByteArray &image, const QString &version, const QString &md5);
    // The version file's text as placeFiles writes it.
    static QByteArray versionFile(const QString &version, const QString &md5);
    void placeFile(const QString &name, const QByteArray &bytes);

    // The frames of one update step that the unit received.
    static QList<SimUnitProcess::Frame> updateFrames(SimUnitProcess &unit, int step);
    // The unit's "updimage" report: size, MD5 and software version.
    static QStringList unitImage(SimUnitProcess &unit);

    QTemporaryDir dataDir;
};

} // namespace tarntest
