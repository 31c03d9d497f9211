/*
 * Runs each web test against a real server and client in one process. SetUp builds a chain in
 * which the server takes the session and the client takes the server's port, and TearDown undoes
 * it from the client back. A test calls enter to choose the situation, then get, put or post,
 * which end in send on the one shared connection.
 */
#include "tests/web/webtestsupport.h"

#include "frame/tarnconfig.h"
#include "tests/support/networkisolation.h"

#include <QFile>
#include <QFileInfo>

namespace webtest {

void WebServerTest::SetUp()
{
    ProgramTest::SetUp();
    QString why;
    ASSERT_TRUE(tarntest::isNetworkIsolated(&why)) << why.toStdString();
    ASSERT_TRUE(top.isValid());
    ASSERT_TRUE(QDir(top.path()).mkpath(QStringLiteral("work")));
    work = QDir(top.filePath(QStringLiteral("work")));
    savedCwd = QDir::currentPath();
    // The store below is opened by a bare file name, so the working folder has to be current
    // first.
    QDir::setCurrent(work.path());

    store.open(5, QStringLiteral("unit.kls"));
    // Port 0 lets the system pick a free port; server->port() then tells the client and ownHost
    // which one it was.
    TarnConfig::setHttpPort(0);
    // The server's send time-out (30 s) becomes 3 s and its wait for a selection 1 s, which
    // a busy machine keeps; at 0.02 they were 600 ms and 200 ms.
    TarnConfig::setTimerScale(0.1);
    session = std::make_unique<UnitSession>(CommandLineOptions());
    session->setUi(&ui);
    server = std::make_unique<TarnHttpSrv>(session.get());
    ASSERT_TRUE(server->isListening());
    // The lambda reads editingPresent at each lookup, so enter can add or remove the editing
    // session while the server runs.
    server->setEditingLookup([this]() -> EditingSession * { return editingPresent ? &editing : nullptr; });
    server->setWebTexts(&texts);
    client = std::make_unique<httptest::Client>(server->port());
    ASSERT_TRUE(client->connected());
}

void WebServerTest::TearDown()
{
    client.reset();
    server.reset();
    // Objects released with deleteLater are deleted here, while the session still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The state belongs to the fixture, so the session lets go of it first.
    if (session)
        session->activeState = nullptr;
    session.reset();
    QDir::setCurrent(savedCwd);
    ProgramTest::TearDown();
}

void WebServerTest::enter(const Situation &situation)
{
    // This deletes the previous state, so session->activeState must be set anew before anything
    // reads it.
    activeState.reset(situation.activeState ? new QState : nullptr);
    if (activeState)
        activeState->setObjectName(QString::fromLatin1(situation.activeState));
    session->activeState = activeState.get();
    editingPresent = situation.editing;
    session->klSwVersion = situation.klSwVersion;
    session->locationValid = situation.locationValid;
    session->otherUserLoggedIn = situation.otherUserLoggedIn;
}

HttpAnswer WebServerTest::send(const QByteArray &rawRequest)
{
    // The count so far is the index of the next answer: with 2 received, it waits for 3 and
    // returns number 2. If the wait fails, the caller gets a default HttpAnswer.
    const int before = client->reader.answers.size();
    client->send(rawRequest);
    if (!client->waitAnswers(before + 1))
        return HttpAnswer();
    return client->answer(before);
}

QByteArray WebServerTest::ownHost() const
{
    return "127.0.0.1:" + QByteArray::number(server->port());
}

HttpAnswer WebServerTest::get(const QByteArray &target, const QByteArray &extraHeaders)
{
    // The last CRLF ends the header block, so extraHeaders must be empty or end in its own CRLF.
    return send("GET " + target + " HTTP/1.1\r\nHost: " + ownHost() + "\r\n" + extraHeaders + "\r\n");
}

HttpAnswer WebServerTest::request(const char *method, const QByteArray &target, const QByteArray &body)
{
    return send(QByteArray(method) + ' ' + target + " HTTP/1.1\r\nHost: " + ownHost()
                + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
                + "\r\n\r\n" + body);
}

void WebServerTest::writeFile(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(work.filePath(path));
    ASSERT_TRUE(QDir().mkpath(info.absolutePath()));
    QFile file(info.absoluteFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace webtest
