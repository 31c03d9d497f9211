/*
 * Fetches one URL into memory and writes the target file only after the reply has ended without
 * error, with status 200 and exactly the announced length. The reply's signals lead to
 * takeAvailable, which gathers the data, keeps the size limit and restarts the idle timer;
 * replyFinished then checks and saves. The outcome goes through succeed or fail, where ended lets
 * the first one win, and the object then deletes itself. An object serves one download, and its
 * URL and name fields must be set before startDownload.
 */
#include "update/qvlkdownloadfile.h"

#include "frame/ownfile.h"
#include "frame/tarnconfig.h"
#include "frame/tarnconstants.h"

#include <QMetaEnum>
#include <QFile>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The Content-Length a server announced: -1 when it announced none, -2 when the header
// is not one plain decimal number (two differing headers arrive joined with ", ").
qint64 announcedLength(const QNetworkReply *reply)
{
    if (!reply->hasRawHeader("Content-Length"))
        return -1;
    const QByteArray text = reply->rawHeader("Content-Length").trimmed();
    // Eighteen digits always fit into a qint64, so toLongLong cannot overflow. "12, 12" and "+5"
    // both give -2.
    const bool digitsOnly = !text.isEmpty() && text.size() <= 18
                            && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digitsOnly ? text.toLongLong() : -2;
}

// A chunked body announces its own end, but the reply does not tell whether it came: when
// the close arrives with the last bytes of a cut-off body, the reply can end as if whole.
bool isChunked(const QNetworkReply *reply)
{
    return reply->rawHeader("Transfer-Encoding").toLower().contains("chunked");
}

QString errorName(QNetworkReply::NetworkError error)
{
    // valueToKey returns null for a value without a name; the number is logged then.
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return name ? QLatin1String(name) : QString::number(error);
}

} // namespace

QVlkDownloadFile::QVlkDownloadFile(QString folder, QObject *parent)
    : QObject(parent)
    , saveDir(std::move(folder))
{
    qCDebug(app_d).noquote() << "QVlkDownloadFile";
    connect(&netManager, &QNetworkAccessManager::finished, this, &QVlkDownloadFile::downloadFinished);
    idleTimer.setSingleShot(true);
    deadlineTimer.setSingleShot(true);
    connect(&idleTimer, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("no data for %1 ms downloading %2").arg(idleTimer.interval()).arg(url()));
    });
    connect(&deadlineTimer, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("not complete within %1 ms downloading %2").arg(deadlineTimer.interval()).arg(url()));
    });
}

QVlkDownloadFile::~QVlkDownloadFile()
{
    qCDebug(app_d).noquote() << "~QVlkDownloadFile";
    // Disconnected first, so that the reply cannot call into an object that is being destroyed.
    if (netReply) {
        netReply->disconnect(this);
        netReply->deleteLater();
    }
    disconnect(&netManager, &QNetworkAccessManager::finished, this, &QVlkDownloadFile::downloadFinished);
}

QString QVlkDownloadFile::url() const
{
    return baseUrl + QLatin1Char('/') + fileName;
}

QString QVlkDownloadFile::targetPath() const
{
    return saveDir + QLatin1Char('/') + (saveAs.isEmpty() ? fileName : saveAs);
}

void QVlkDownloadFile::startDownload()
{
    if (netReply || ended) {
        qCWarning(app_d).noquote() << "QVlkDownloadFile::startDownload(): already started:" << url();
        return;
    }
    data.clear();
    const QString text = url();
    qCDebug(app_d).noquote() << "dnld=" << text;

    const QUrl requestUrl = QUrl::fromEncoded(text.toLocal8Bit(), QUrl::TolerantMode);
    // QNetworkAccessManager also opens other schemes, such as file:, whose replies carry no HTTP
    // status to check.
    const QString scheme = requestUrl.scheme().toLower();
    if (!requestUrl.isValid() || requestUrl.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        failLater(QStringLiteral("not an HTTP URL: %1").arg(text));
        return;
    }

    netRequest.setUrl(requestUrl);
    // The body is checked against the announced length, so it must arrive as sent.
    netRequest.setRawHeader("Accept-Encoding", "identity");
    // A redirect is followed only to the same scheme, host and port; any other ends the download
    // with an error.
    netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    netRequest.setMaximumRedirectsAllowed(maxRedirects);

    netReply = netManager.get(netRequest);
    connect(netReply, &QNetworkReply::downloadProgress, this, &QVlkDownloadFile::replyDownloadProgress);
    connect(netReply, &QIODevice::readyRead, this, &QVlkDownloadFile::replyReadyRead);
    connect(netReply, &QNetworkReply::finished, this, &QVlkDownloadFile::replyFinished);
    connect(netReply, &QNetworkReply::errorOccurred, this, &QVlkDownloadFile::replyError);
    connect(netReply, &QNetworkReply::metaDataChanged, this, &QVlkDownloadFile::replyMetaDataChanged);

    // Arriving data restarts the idle timer but not the deadline timer, so a server that sends a
    // few bytes now and then is still cut off.
    idleTimer.start(TarnConfig::scaledMs(idleTimeoutMs));
    deadlineTimer.start(TarnConfig::scaledMs(deadlineMs));
}

void QVlkDownloadFile::takeAvailable()
{
    if (!netReply || !netReply->isOpen() || ended)
        return;
    const qint64 available = netReply->bytesAvailable();
    if (available <= 0)
        return;
    // Tested before the bytes are taken over, so an oversized body is not gathered first. Exactly
    // maxBytes still passes.
    if (data.size() + available > maxBytes) {
        fail(QStringLiteral("more than %1 bytes downloading %2").arg(maxBytes).arg(url()));
        return;
    }
    data.append(netReply->readAll());
    // Without an argument the timer runs again with the interval set in startDownload.
    idleTimer.start();
}

void QVlkDownloadFile::downloadFinished(QNetworkReply *reply)
{
    if (reply != netReply || ended)
        return;
    qCDebug(app_d).noquote() << "#b=" << reply->bytesAvailable();
    // The reply's own finished signal also leads to takeAvailable; whichever comes second finds
    // nothing left to read.
    takeAvailable();
}

void QVlkDownloadFile::replyDownloadProgress(qint64 received, qint64 total)
{
    if (ended)
        return;
    qCDebug(app_d).noquote() << "#rcv=" << received << "#total=" << total << "#bAvail=" << netReply->bytesAvailable();
    // total is -1 when the length is unknown, which passes here; takeAvailable then keeps the
    // limit as the data comes in.
    if (total > maxBytes) {
        fail(QStringLiteral("%1 bytes announced, more than %2, downloading %3").arg(total).arg(maxBytes).arg(url()));
        return;
    }
    idleTimer.start();
    takeAvailable();
}

void QVlkDownloadFile::replyMetaDataChanged()
{
    // Other answers, such as a redirect or an error page, are judged when the reply fails or
    // finishes.
    if (ended || netReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return;
    // Not worth waiting for a body that could not be kept.
    const QString why = unknownLengthReason();
    if (!why.isEmpty())
        fail(why);
}

void QVlkDownloadFile::replyReadyRead()
{
    takeAvailable();
}

void QVlkDownloadFile::replyError(QNetworkReply::NetworkError error)
{
    if (ended)
        return;
    // The reply finishes by itself after an error; it is only let go here.
    fail(QStringLiteral("error= %1 downloading %2").arg(errorName(error), url()), false);
}

void QVlkDownloadFile::replyFinished()
{
    if (ended)
        return;
    qCDebug(app_d).noquote() << "#b=" << netReply->bytesAvailable() << "error=" << netReply->error();
    // Takes what has not been read yet. This can itself fail on the size limit, hence the second
    // look at ended.
    takeAvailable();
    if (ended)
        return;
    const QString why = incompleteReason();
    if (!why.isEmpty()) {
        fail(why);
        return;
    }
    QString saveError;
    // The target is touched only here, after the checks, so an incomplete download leaves an
    // earlier file in place.
    if (!saveData(&saveError)) {
        fail(saveError);
        return;
    }
    succeed();
}

QString QVlkDownloadFile::incompleteReason() const
{
    if (netReply->error() != QNetworkReply::NoError)
        return QStringLiteral("error= %1 downloading %2").arg(errorName(netReply->error()), url());
    const QVariant status = netReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A missing status converts to 0 and is refused as well.
    if (status.toInt() != 200)
        return QStringLiteral("status %1 instead of 200 downloading %2")
            .arg(status.isValid() ? status.toString() : QStringLiteral("none"), url());
    const qint64 announced = announcedLength(netReply);
    if (announced == -2)
        return QStringLiteral("unusable Content-Length \"%1\" downloading %2")
            .arg(QString::fromLatin1(netReply->rawHeader("Content-Length")), url());
    // 900 bytes of 1000 announced are refused; 0 announced and none received counts as complete.
    if (announced >= 0 && announced != data.size())
        return QStringLiteral("%1 bytes received of %2 announced downloading %3").arg(data.size()).arg(announced).arg(url());
    return unknownLengthReason();
}

QString QVlkDownloadFile::unknownLengthReason() const
{
    // An unusable header gives -2 and also leaves here without a reason; incompleteReason has its
    // own answer to that. What remains is a reply without a length, which is refused whether
    // chunked or not; only the text differs.
    if (announcedLength(netReply) != -1)
        return QString();
    // A body that only ends when the connection closes cannot be told from a cut-off one.
    if (!isChunked(netReply))
        return QStringLiteral("no Content-Length and not chunked: length unknown downloading %1").arg(url());
    return QStringLiteral("chunked without Content-Length: its end cannot be checked downloading %1").arg(url());
}

bool QVlkDownloadFile::saveData(QString *why)
{
    const QString path = targetPath();
    qCDebug(app_d).noquote() << "data #b" << data.size() << "to file:" << path;
    // A link or a second name of another file at the path is replaced, never written through.
    if (!OwnFile::replaceWhole(QFile::encodeName(path), data)) {
        *why = QStringLiteral("Error! could not open: %1 (%2)").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

void QVlkDownloadFile::succeed()
{
    // With ended set and the timers stopped before the signal, the slots may start other downloads
    // or let events run for long without a timeout turning this success into a failure.
    ended = true;
    idleTimer.stop();
    deadlineTimer.stop();
    netReply->disconnect(this);
    emit downloadReady();
    deleteLater();
}

void QVlkDownloadFile::fail(const QString &why, bool abortTransfer)
{
    if (ended)
        return;
    ended = true;
    idleTimer.stop();
    deadlineTimer.stop();
    // There is no reply yet when startDownload refused the URL.
    if (netReply) {
        // Disconnected before the abort, because abort makes the reply emit its error and finished
        // signals at once. The manager's finished signal still arrives and is dropped by the test
        // of ended.
        netReply->disconnect(this);
        if (abortTransfer && netReply->isRunning())
            netReply->abort();
    }
    qCCritical(app_d).noquote() << why;
    emit downloadFailed();
    deleteLater();
}

// The queued call is tied to this object, so it is dropped if the object is destroyed first.
void QVlkDownloadFile::failLater(const QString &why)
{
    // The creator connects its slots after startDownload: the outcome must come later.
    QMetaObject::invokeMethod(this, [this, why] { fail(why); }, Qt::QueuedConnection);
}
