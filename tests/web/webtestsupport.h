#pragma once
// The local HTTP server of Tarn on a port of its own, with a unit session, a unit's
// settings image, a recording desktop, and fakes of the editing session and of the web
// texts; a keep-alive client that sends raw requests and reads the answers off the wire.
#include "session/editingsession.h"
#include "session/sessionui.h"
#include "session/unitsession.h"
#include "tests/json/unitstore.h"
#include "tests/platform/http/httptestclient.h"
#include "tests/support/programtest.h"
#include "web/tarnhttpsrv.h"
#include "web/webtexts.h"

#include <QDir>
#include <QState>
#include <QTemporaryDir>

#include <memory>

namespace webtest {

using tarntest::HttpAnswer;

class RecordingUi : public SessionUi
{
public:
    struct Status
    {
        QString text;
        bool error;
    };
    QList<Status> statusLines;
    int quitRequests = 0;

    void statusMessage(const QString &text, bool error, bool) override { statusLines.append({text, error}); }
    bool askYesNo(const QString &, const QString &) override { return false; }
    void showWarning(const QString &, const QString &) override {}
    void openMessageDialog(const QString &) override {}
    bool hasMessageDialog() const override { return false; }
    void appendMessageText(QString &) override {}
    QObject *openInfoWindow(const QString &, int, int) override { return new QObject; }
    void openWebView() override {}
    void hideWebView() override {}
    void showWebView() override {}
    void reloadWebView() override {}
    void loadWebPage(const QUrl &) override {}
    void hideWindow() override {}
    void setSessionActionsVisible(bool) override {}
    void productionQuit() override { ++quitRequests; }
};

class FakeEditing : public EditingSession
{
public:
    const SysErrorStatus &rawSysErrors() const override { return sysErrors; }
    const IoChannelStatus *rawIoStatus() const override { return ioStatus; }
    const GsmInfoStatus &rawGsmStatus() const override { return gsmInfo; }
    quint8 programResultFlag() const override { return programResult; }

    // The operations record their calls ("setEthernet {...}") and answer `result`.
    bool setFixed(const QByteArray &json) override { return record("setFixed", json); }
    bool setSystem(const QByteArray &json, bool keepChanged) override
    {
        return record(keepChanged ? "setSystem keep" : "setSystem", json);
    }
    bool setEthernet(const QByteArray &json) override { return record("setEthernet", json); }
    bool setServer(const QByteArray &json) override { return record("setServer", json); }
    bool setGprs(const QByteArray &json) override { return record("setGprs", json); }
    bool setGsm(const QByteArray &json) override { return record("setGsm", json); }
    bool setCallList(const QByteArray &json) override { return record("setCallList", json); }
    bool setIoChannel(const QByteArray &json) override { return record("setIoChannel", json); }
    bool setIoChannelDeltaT(const QByteArray &json) override { return record("setIoChannelDeltaT", json); }
    bool setSysInputs(const QByteArray &json) override { return record("setSysInputs", json); }
    bool setModem(const QByteArray &json) override { return record("setModem", json); }
    bool resetToFactory() override { return record("resetToFactory"); }
    bool sendCliCommand(const QString &text) override { return record("sendCliCommand", text.toUtf8()); }
    bool setOutput(quint8 output, quint8 value) override
    {
        return record("setOutput", QByteArray::number(output) + ' ' + QByteArray::number(value));
    }
    bool resetPulseCounters() override { return record("resetPulseCounters"); }
    // A command queued is answered by the unit at once.
    void whenLastCommandDone(const std::function<void(bool)> &done) override { done(true); }
    bool busy() override { return isBusy; }
    bool startProgramSettings() override { return record("startProgramSettings"); }
    void importSettings(const QString &newSetFile) override { record("importSettings", newSetFile.toUtf8()); }
    bool lastImportSucceeded() const override { return result; }
    QString imageInUse() const override { return image; }

    bool record(const char *operation, const QByteArray &argument = QByteArray())
    {
        calls << (argument.isEmpty() ? QByteArray(operation) : QByteArray(operation) + ' ' + argument);
        return result;
    }

    SysErrorStatus sysErrors{};
    IoChannelStatus ioStatus[KLCP_IO_CHANNELS]{};
    GsmInfoStatus gsmInfo{};
    quint8 programResult = 0;
    QList<QByteArray> calls;
    bool result = true;
    bool isBusy = false;
    QString image; // the image in use
};

// Documents that name what was asked for, so a test sees which builder answered.
class FakeTexts : public WebTexts
{
public:
    QByteArray translationsJson() const override { return "{\"texts\": \"translations\"}\n"; }
    QByteArray languageIdsJson() const override { return "{\"texts\": \"languageIds\"}\n"; }
    QByteArray currentLanguageJson() const override { return "{\"texts\": \"currentLanguage\"}\n"; }
    QByteArray textListJson(List list) const override { return listDocument(list); }
    QByteArray ioTypesForChannelJson(int channel, const QString &hwtype) const override
    {
        return QStringLiteral("{\"channel\": %1, \"hwtype\": \"%2\"}\n").arg(channel).arg(hwtype).toUtf8();
    }
    QMap<int, QString> tempUnitTypes() const override { return units; }

    static QByteArray listDocument(List list)
    {
        return QStringLiteral("{\"list\": %1}\n").arg(int(list)).toUtf8();
    }

    QMap<int, QString> units = {{1, QStringLiteral("deg C")}, {2, QStringLiteral("kelvin")}, {3, QStringLiteral("deg F")}};
};

// The situations the routes tell apart.
struct Situation
{
    const char *name;
    const char *activeState; // object name of the active state; null: none
    bool editing;
    int klSwVersion = 10200;
    bool locationValid = true;
    bool otherUserLoggedIn = false;
};

class WebServerTest : public ProgramTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts the session and the fakes into the situation.
    void enter(const Situation &situation);

    // One request on the test's keep-alive connection; the answer as it came off the wire.
    HttpAnswer send(const QByteArray &rawRequest);
    // A GET of the target with the tool's own Host, and extra header lines ("Name: value\r\n").
    HttpAnswer get(const QByteArray &target, const QByteArray &extraHeaders = QByteArray());
    QByteArray ownHost() const;
    // A request with a JSON body and the tool's own Host.
    HttpAnswer request(const char *method, const QByteArray &target, const QByteArray &body);
    HttpAnswer put(const QByteArray &target, const QByteArray &body) { return request("PUT", target, body); }
    HttpAnswer post(const QByteArray &target, const QByteArray &body = "{}") { return request("POST", target, body); }

    // Writes bytes to a file of the working folder, making its folders.
    void writeFile(const QString &path, const QByteArray &bytes);

    QTemporaryDir top; // holds the working folder and a folder beside it
    QDir work;
    QString savedCwd;
    jsontest::UnitStore store;
    RecordingUi ui;
    FakeEditing editing;
    FakeTexts texts;
    std::unique_ptr<UnitSession> session;
    std::unique_ptr<QState> activeState;
    std::unique_ptr<TarnHttpSrv> server;
    std::unique_ptr<httptest::Client> client;
    bool editingPresent = false;
};

} // namespace webtest
