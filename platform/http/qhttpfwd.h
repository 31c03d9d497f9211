#pragma once
// Shared types of the HTTP/1.1 server layer (namespace qhttp): request methods with
// the numbers of http-parser, the ordered header list and the logging category type.
#include <QByteArray>
#include <QList>
#include <QPair>

class QLoggingCategory;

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

// The category a server logs on: a function of the kind Q_DECLARE_LOGGING_CATEGORY declares.
using TLoggingCategory = const QLoggingCategory &(*)();

namespace server {
class QHttpServer;
class QHttpRequest;
class QHttpResponse;
class QHttpConnection;
} // namespace server

} // namespace qhttp
