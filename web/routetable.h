#pragma once
// The REST routes of the local HTTP server in one table: method, path, how the path is
// matched against the request's URL text (path and query, case-sensitive), the states it
// serves in, and its handler. Per method the rows are tested in table order and the first
// row that matches and serves in the present state answers, so a longer path stands before
// a shorter one that begins it. A request that no row takes gets its method's answer for
// unknown routes.
#include "platform/http/qhttpfwd.h"

#include <QString>

#include <vector>

class KlResponder;

namespace RouteTable {

enum class PathMatch {
    Start,    // the URL text starts with the path
    Whole,    // the URL text is the path
    Anywhere, // the URL text contains the path
};

enum class ServesIn {
    Always,              // whatever is active
    StateWithoutEditing, // a state is active and there is no editing session
    Editing,             // there is an editing session
    AnyState,            // a state is active
    EditingInState,      // a state is active and there is an editing session
};

struct Route
{
    qhttp::THttpMethod method;
    const char *path;
    PathMatch match;
    ServesIn servesIn;
    void (*answer)(KlResponder &responder);
};

const std::vector<Route> &routes();

// The row that takes the request, or null.
const Route *find(qhttp::THttpMethod method, const QString &urlText, bool editing, bool stateActive);

// Answers the request by its route, or as an unknown route of its method. True when a
// route took it.
bool answer(KlResponder &responder, qhttp::THttpMethod method);

} // namespace RouteTable
