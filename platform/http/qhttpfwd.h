#pragma once
// Shared types of the HTTP/1.1 server layer (namespace qhttp): request methods with
// the numbers of http-parser, and the ordered header list.
#include <QByteArray>
#include <QList>
#include <QPair>

namespace qhttp {

// Request methods, numbered as http-parser numbers them (GET 1, POST 3, PUT 4, OPTIONS 6).
enum THttpMethod {
    EHTTP_DELETE = 0,
    EHTTP_GET = 1,
    EHTTP_HEAD = 2,
    EHTTP_POST = 3,
    EHTTP_PUT = 4,
    EHTTP_CONNECT = 5,
    EHTTP_OPTIONS = 6,
    EHTTP_TRACE = 7,
    EHTTP_PATCH = 28,
};

// Header lines in the order they were sent or added; duplicates are kept.
using THeaderList = QList<QPair<QByteArray, QByteArray>>;

namespace server {
class QHttpServer;
class QHttpRequest;
class QHttpResponse;
class QHttpConnection;
} // namespace server

} // namespace qhttp
