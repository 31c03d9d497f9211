#pragma once
// The road tests that drive the running program through its REST interface alone, as the
// web application does: a client that sends one request per connection and reads the answer
// as it came off the wire, and a fixture that gives the program an HTTP port of its own.
#include "tests/app/approadtest.h"
#include "tests/platform/http/httpresponsereader.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

class KL_EditSettings;
class TarnApp;

namespace restroad {

class Rest
{
public:
    explicit Rest(quint16 port)
        : port(port)
    {
    }

    // Status 0 when no answer came within answerWithinMs.
    tarntest::HttpAnswer call(const QByteArray &method, const QByteArray &target, const QByteArray &body = QByteArray());
    tarntest::HttpAnswer get(const QByteArray &target) { return call("GET", target); }
    tarntest::HttpAnswer put(const QByteArray &target, const QByteArray &body) { return call("PUT", target, body); }
    tarntest::HttpAnswer post(const QByteArray &target, const QByteArray &body = "{}")
    {
        return call("POST", target, body);
    }

    // The JSON object of a GET answered 200; empty otherwise.
    QJsonObject getObject(const QByteArray &target);
    // GET "/dialers" lists the unit.
    bool listed(const QString &mac);
    // Searches (POST "/searchLocations") until GET "/dialers" lists the unit.
    bool searchUntilListed(const QString &mac);
    // Searches once and waits until one answer of GET "/dialers" lists every unit: each
    // search empties the list, so searching for one unit after another would leave the
    // units found before out of it until they answer again.
    bool searchUntilAllListed(const QStringList &macs);
    // The unit is chosen and its editing session has read its settings.
    bool ready();
    // Chosen as the web application chooses it (searched until listed, chosen again while
    // not handed over), until its editing session has read its settings.
    bool logIn(const QString &mac);
    // Chosen from the list as it is, with no search that would empty it of the other units
    // listed, until its editing session has read its settings.
    bool chooseListed(const QString &mac);

    // How long a call waits for its answer (10 s unless told).
    int answerWithinMs = 10000;

private:
    const quint16 port;
};

// The longest a session takes to end once its unit took a programming: the unit list's
// check 10 s after it and the search 2 s after the check, at the test's timer scale, and
// a margin for a busy machine.
int sessionEndAfterProgrammingMs();

// Programs what is staged through POST "/program/settings"; true once the unit of the
// settings version has taken it and restarted. A unit of versions 3 to 5 restarts by
// itself; the simulated one is told to once the programming succeeded.
bool programAndRestart(Rest &rest, SimUnitProcess &unit, int settingsVersion, KL_EditSettings &edit);

// A call whose answer and time go to Tarn's log beside its own lines (after `who`; the
// polls of "/location/ready" and "/dialers" aside), and a failure when it went unanswered.
tarntest::HttpAnswer loggedCall(Rest &rest, const char *who, const QByteArray &method, const QByteArray &target,
                                const QByteArray &body = QByteArray());

// POSTs a command route; its status. One answered 200 must have reached the unit (a
// failure when it did not).
int postCommand(Rest &rest, const char *who, SimUnitProcess &unit, const QByteArray &target, const QByteArray &body,
                int subtype);

// Chosen with body as the web application chooses it: searched for while not listed (at
// most one search in 10 s, as the program allows), chosen again while answered "try again"
// or while the session it was handed to does not get ready; true once "/location/ready"
// says true within boundMs. *seen: the answers met.
bool chooseUntilReady(Rest &rest, const char *who, const QString &mac, const QByteArray &body, int boundMs,
                      QStringList *seen);

// The unit, which asks for a password, is chosen and its login asks it for a temporary
// code; the code that reached the unit in *code (empty when none did within 15 s).
bool askTempCode(Rest &rest, SimUnitProcess &unit, const QString &mac, QString *code);

// "/selectLocation?mac=" with the MAC's colons as "_".
QByteArray selectTarget(const QString &mac);
// {"loginPasswd": text}
QByteArray passwordBody(const QString &text);

} // namespace restroad

class RestAppTest : public AppRoadTest
{
protected:
    void SetUp() override;

    // Starts the program with the application-data folder in the test's own folder; unless
    // told otherwise, waits until it waits for a choice of unit.
    std::unique_ptr<TarnApp> startTool(bool waitForSelection = true);
    // A simulated unit on loopbackAddress(host), serial "KL" and the host in seven digits,
    // with a login password unless it is empty.
    SimUnitProcess *startUnitAs(int host, const QString &mac, int settingsVersion, const QString &password = QString());

    quint16 httpPort = 0;
};

// The program and its REST client, which go before the units and the test's folders.
class RestToolTest : public RestAppTest
{
protected:
    void TearDown() override;

    std::unique_ptr<TarnApp> app;
    std::unique_ptr<restroad::Rest> rest;
};
