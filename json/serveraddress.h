#pragma once
// The data server's address. The unit keeps it in three keys: the host (3001), the port
// (3002, 0 for the scheme's default) and the script path (3003); the web application edits
// it as one text. An https address keeps its scheme in front of the host, since the three
// keys have no other place for it; a plain http address stores the host alone.
#include <QString>

class GroupReader;
class MemberSchema;
class SettingsWriteBatch;

struct ServerAddress {
    bool https = false;
    QString host;   // an IPv6 literal without its brackets, as URLs name the host
    int port = -1;  // -1: the text names no port
    QString path;   // from the first "/" or "?" after the host on, as written

    // Parses "[scheme://]host[:port][path]" with the scheme http (the default) or https, and a
    // host name, an IPv4 address or a bracketed IPv6 literal. False, with the reason, for a
    // text that the keys cannot hold: no host, another scheme or one without "//", a port that
    // is no number from 1 to 65535 (0 and an empty one are the scheme's default to the keys),
    // a percent-escaped host, no valid URL, user information ("u:p@") or a fragment ("#..."),
    // which the keys have no place for.
    static bool parse(const QString &text, ServerAddress &address, QString &why);

    // "scheme://host[:port]path"; the port is left out when it is 0 or not given.
    QString text() const;
    // What key 3001 holds.
    QString hostKeyText() const;
};

// The stored address as one text, "" when no host is stored.
QString storedServerAddressText();
// The three keys of the stored address as they stand, in one text to compare with another
// image's; "" when no host is stored.
QString storedServerKeys();

// Why the stored address would be refused as a new one in a body (the address of a
// settings file that is to be imported), empty when it passes.
QString storedServerAddressMisfit(const MemberSchema &schema);

// Brings the stored address into the three keys as the readers store them, and commits: a
// whole address that an older tool left in the host key ("host[:port]/path", or joined as
// "http://host:port/path") is split, an https one keeping its scheme; the keys as this tool
// stores them stay as they are. False, with nothing written, when the stored address is one
// that storedServerAddressMisfit() refuses.
bool splitStoredServerAddress();

// Takes the body's serverurl and port into batch as the three keys. A new address takes
// its port from its text, else from the body's port member, else none (0, the scheme's
// default). Without serverurl the stored address stays, with the body's port when it names
// one. The text that storedServerAddressText() gives is always taken back: when it cannot be
// parsed (a host that another tool stored, or none), the stored keys stay as they are.
bool takeServerAddress(GroupReader &members, const MemberSchema &schema, SettingsWriteBatch &batch);
