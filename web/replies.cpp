/*
 * Writes the replies of the local HTTP server onto the response object. Each sender sets the
 * common headers first, then its own, then the status, and closes with end(). JSON, empty and file
 * replies also take the CORS set, which the refusal of a foreign request leaves out. Only empty
 * replies pass their status through emptyReplyWireStatus().
 */
#include "web/replies.h"

#include "frame/tarnconstants.h"
#include "platform/http/qhttpresponse.h"

#include <QIODevice>

using qhttp::server::QHttpResponse;

namespace {

// contentLength counts bytes and must equal what end() then sends; a reply without a body passes
// 0.
void addCommonHeaders(QHttpResponse *response, const QByteArray &server, qint64 contentLength)
{
    response->addHeader("Server", server);
    response->addHeader("Cache-Control", "no-store, no-cache");
    response->addHeader("Content-Length", QByteArray::number(contentLength));
}

QByteArray programServerName()
{
    return "Tarn/" + programVersion.toUtf8();
}

} // namespace

void addCorsHeaders(QHttpResponse *response, const QByteArray &allowedOrigin)
{
    response->addHeader("Pragma", "no-cache");
    response->addHeader("Cache-Control", "no-cache, no-store");
    response->addHeader("Access-Control-Allow-Methods", "GET, POST, PUT, DELETE");
    response->addHeader("Access-Control-Allow-Origin", allowedOrigin);
    response->addHeader("Access-Control-Allow-Headers",
                        "Origin, X-HTTP-Method-Override, X-Requested-With, Content-Type, Accept");
    response->addHeader("Access-Control-Allow-Credentials", "*");
}

bool sendJsonResponse(QHttpResponse *response, const QByteArray &allowedOrigin, const QByteArray &body, int status)
{
    addCommonHeaders(response, programServerName(), body.size());
    response->addHeader("Content-Type", "application/json");
    response->addHeader("X-Company", "Velkor");
    addCorsHeaders(response, allowedOrigin);
    response->setStatusCode(status);
    response->end(body);
    return true;
}

int emptyReplyWireStatus(int status)
{
    // 400 goes out as 350 and 503 as 453; 399 and below stay as they are.
    return status >= 400 ? status - 50 : status;
}

bool emptyResponse(QHttpResponse *response, const QByteArray &allowedOrigin, int status)
{
    addCommonHeaders(response, programServerName(), 0);
    response->addHeader("X-Company", "Velkor");
    addCorsHeaders(response, allowedOrigin);
    // The log gets the status as the caller gave it, the client the shifted one.
    if (status != 200)
        qCCritical(http_d).noquote() << "emptyResponse" << "error code:" << status;
    response->setStatusCode(emptyReplyWireStatus(status));
    response->end();
    return true;
}

bool sendFileResponse(QHttpResponse *response, const QByteArray &allowedOrigin, std::unique_ptr<QIODevice> body,
                      qint64 size, const QByteArray &contentType)
{
    // Files name a fixed server text, not the program version.
    addCommonHeaders(response, "Tarn/1.0.0", size);
    response->addHeader("Content-Type", contentType);
    response->addHeader("X-Company", "Velkor");
    addCorsHeaders(response, allowedOrigin);
    response->setStatusCode(200);
    // Ownership of the device passes on here, so body must not be used afterwards; size is the
    // number already announced as Content-Length.
    response->end(std::move(body), size);
    return true;
}

void refuseForeignRequest(QHttpResponse *response)
{
    addCommonHeaders(response, programServerName(), 0);
    response->addHeader("X-Company", "Velkor");
    // Set directly, without the shift for empty replies, so the client sees 403 and not 353.
    response->setStatusCode(403);
    response->end();
}
