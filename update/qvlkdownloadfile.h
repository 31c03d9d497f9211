#pragma once
// One HTTP GET of baseUrl + "/" + fileName from the download server, saved into saveDir.
// The creator makes it with its owner as parent, sets baseUrl, fileName and (for another
// saved name) saveAs, calls startDownload and then connects downloadReady and
// downloadFailed; exactly one of them follows, from the event loop, and the object then
// deletes itself. One still running goes with its owner: its network thread must not
// outlive the application, which it would then use while the application is taken apart.
//
// Only a complete answer is saved: status 200, no transfer error, and a body whose end
// is known: as many bytes as Content-Length announced. A body that just stops when the
// connection closes may be cut off, and is not kept; nor is a chunked body without
// Content-Length, since the reply can end one cut off at the close as if it were whole. The
// file is written to a new file beside the target and renamed into place, so a failed
// download leaves no file and an existing file as it was, and a link or a second name of
// another file at the target is replaced, never written through.
// Redirects are followed only to the same scheme, host and port.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QTimer>

class QVlkDownloadFile : public QObject
{
    Q_OBJECT
public:
    explicit QVlkDownloadFile(QString saveDir, QObject *parent = nullptr);
    ~QVlkDownloadFile() override;

    // Limits, before scaling with TarnConfig::scaledMs; the creator may change them before
    // startDownload. idleTimeoutMs: no byte for that long (from the start, or since the last
    // byte). deadlineMs: the whole download. maxBytes: the largest answer kept in memory.
    static constexpr int defaultIdleTimeoutMs = 30000;
    static constexpr int defaultDeadlineMs = 600000;
    static constexpr qint64 defaultMaxBytes = 256 * 1024 * 1024;
    static constexpr int maxRedirects = 5;

    QNetworkAccessManager netManager;
    QNetworkRequest netRequest;
    QNetworkReply *netReply = nullptr;
    QString baseUrl;
    QString fileName;
    QString saveDir;
    QString saveAs;
    QByteArray data;

    int idleTimeoutMs = defaultIdleTimeoutMs;
    int deadlineMs = defaultDeadlineMs;
    qint64 maxBytes = defaultMaxBytes;

    QString url() const;
    QString targetPath() const;

signals:
    void downloadReady();
    void downloadFailed();

public slots:
    void startDownload();
    void downloadFinished(QNetworkReply *reply);
    void replyDownloadProgress(qint64 received, qint64 total);
    void replyMetaDataChanged();
    void replyReadyRead();
    void replyFinished();
    void replyError(QNetworkReply::NetworkError error);

private:
    void takeAvailable();
    // Why the finished reply is not a complete answer; empty when it is.
    QString incompleteReason() const;
    // Why the answer's length cannot be checked (its headers announce none); empty when it can.
    QString unknownLengthReason() const;
    bool saveData(QString *why);
    void succeed();
    // Ends the download as failed (once): stops the transfer (unless it is ending by
    // itself), logs why, signals, goes.
    void fail(const QString &why, bool abortTransfer = true);
    void failLater(const QString &why);

    QTimer idleTimer;
    QTimer deadlineTimer;
    bool ended = false;
};
