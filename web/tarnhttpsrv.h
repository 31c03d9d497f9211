#pragma once
// The local HTTP server of Tarn. It listens on the loopback address only, at the port of
// TarnConfig::httpPort() (8888), serves the web application that the web view loads and
// its REST interface, and refuses every request that is not the tool's own (OwnOrigin).
// For each request it makes one KlResponder, which answers it and then deletes itself.
#include "platform/http/qhttpfwd.h"
#include "web/ownorigin.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class RefusalReport;

class EditingSession;
class UnitSession;
class WebTexts;

class TarnHttpSrv : public QObject
{
    Q_OBJECT

public:
    using EditingLookup = std::function<EditingSession *()>;
    using TraceLineSource = std::function<QStringList()>;

    // Listens at once. A failure to listen is logged as critical and shown on the status
    // line of the session's desktop; the program runs on without its web interface.
    explicit TarnHttpSrv(UnitSession *session, QObject *parent = nullptr);
    ~TarnHttpSrv() override;

    bool isListening() const;
    // The port listened on (the chosen one when the configured port is 0).
    quint16 port() const;
    const OwnOrigin &ownOrigin() const { return origin; }
    UnitSession *session() const { return unitSession; }

    // The texts of the web application; null until they exist.
    void setWebTexts(WebTexts *texts) { webTexts_ = texts; }
    WebTexts *webTexts() const { return webTexts_; }
    // The editing session the routes read, null while there is none. By default the
    // session's editing state.
    void setEditingLookup(EditingLookup lookup);
    EditingSession *editingSession() const;
    // The debug relay's trace lines, which taking empties; no lines without a relay.
    void setTraceLineSource(TraceLineSource source) { traceLineSource = std::move(source); }
    QStringList takeTraceLines() const;
    // Opens the debug relay's log of the unit; false when there is none to open. None
    // without a relay.
    using LogFileOpener = std::function<bool()>;
    void setLogFileOpener(LogFileOpener opener) { logFileOpener = std::move(opener); }
    bool hasLogFileOpener() const { return bool(logFileOpener); }
    bool openLogFile() const { return logFileOpener && logFileOpener(); }

signals:
    // Emitted by the POST routes.
    void macAddressSelected(QString &mac);
    void sigStartSearchLocations();
    void sigLogoutUser();
    void sigLeaveLogin();
    void sigExportSettingsFile(QString &dirFile);

public slots:
    void handleRequest(qhttp::server::QHttpRequest *req, qhttp::server::QHttpResponse *resp);

private:
    bool isOwnRequest(const qhttp::server::QHttpRequest *req) const;

    qhttp::server::QHttpServer *httpServer;
    // What the user's own clients cause (foreign requests, broken or stalled requests),
    // and, bounded apart, the connections of other users refused.
    RefusalReport *clientEvents;
    RefusalReport *peerRefusals;
    UnitSession *const unitSession;
    OwnOrigin origin;
    WebTexts *webTexts_ = nullptr;
    EditingLookup editingLookup;
    TraceLineSource traceLineSource;
    LogFileOpener logFileOpener;
};
