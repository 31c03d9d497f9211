#pragma once
// The kinds of reply of the local HTTP server, each with its exact header set. Every reply
// is one series of headers, one status and one end with the body, and carries the CORS set
// for the tool's own origin.
//
// The status rule the web application relies on: an empty reply with a status of 400 or
// more goes out 50 lower (424 as 374, 501 as 451); JSON and file replies carry their
// status unchanged.
#include <QByteArray>

#include <memory>

class QIODevice;

namespace qhttp {
namespace server {
class QHttpResponse;
}
} // namespace qhttp

// allowedOrigin: the value of "Access-Control-Allow-Origin", always one of the tool's own
// origins (see OwnOrigin).
void addCorsHeaders(qhttp::server::QHttpResponse *response, const QByteArray &allowedOrigin);

// body: the UTF-8 text of a JSON document. True.
bool sendJsonResponse(qhttp::server::QHttpResponse *response, const QByteArray &allowedOrigin, const QByteArray &body, int status);

// A reply without a body and without "Content-Type". A status other than 200 is logged as
// critical before the status rule shifts it. True.
bool emptyResponse(qhttp::server::QHttpResponse *response, const QByteArray &allowedOrigin, int status);

// A file of the web application, status 200: size bytes read from body as they go out.
bool sendFileResponse(qhttp::server::QHttpResponse *response, const QByteArray &allowedOrigin,
                      std::unique_ptr<QIODevice> body, qint64 size, const QByteArray &contentType);

// A request from a foreign origin or for a foreign host: 403, no CORS set, so a page of
// another origin learns nothing.
void refuseForeignRequest(qhttp::server::QHttpResponse *response);

// The status that goes on the wire for an empty reply.
int emptyReplyWireStatus(int status);
