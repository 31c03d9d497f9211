#pragma once
// What the simulated unit is: its addresses and ports, the values its offer announces and
// the fixed settings its image holds. Read from the command line; the offer values can be
// changed later through the control channel.
//
// Options: --address, --foreign-address, --broadcast-address, --discovery-address (IPv4
// texts); --listen-port, --reply-port; --encrypt (the unit scrambles); the offer:
// --location, --serial, --type, --mac, --dbstatus, --password 0|1, --reachable 0|1, --port
// (-1: the codec's own), --second (second address); the fixed settings: --settings-version
// 1..5 (the schema table of the image), --announced-version 0..255 (the settingsVersion
// the image holds, when it is to differ), --hwtype, --vlktype, --hwrevision,
// --hwmodification, --swversion, --swspecial; --empty fixed|settings (an empty flash,
// simunitempty.h); the login: --login-password (at most 11
// bytes; an empty text stores the scrambled empty password, and without the option the
// image keeps the factory's twelve zero bytes). A login password also sets the offer's
// password flag unless --password is given. --stoprestarts on|off: the unit restarts once it
// answered CMD_STOP_SETTINGS, as the control command of that name (off unless told).
#include <QHostAddress>
#include <QString>
#include <QStringList>

struct SimUnitConfig
{
    QHostAddress address{QStringLiteral("127.0.0.2")};
    // Replies of the "foreign" mode come from here (another loopback address).
    QHostAddress foreignAddress{QStringLiteral("127.0.0.3")};
    // Replies of the "broadcast" mode go here.
    QHostAddress broadcastAddress{QStringLiteral("127.255.255.255")};
    // When set, the unit also listens here on the listen port, sharing the address and port
    // with every other unit that names it. Several units answer one discovery this way:
    // the tool sends it to 127.255.255.255, which the loopback interface treats as a
    // broadcast address, and Linux hands a broadcast datagram to every socket bound to the
    // address and port (each bound with SO_REUSEADDR). A unicast address shared like this
    // would not do: Linux delivers a unicast datagram to one of the sockets only.
    QHostAddress discoveryAddress;
    quint16 listenPort = 57985;
    quint16 replyPort = 57986;
    bool encrypt = false;

    // The offer.
    QString location = QStringLiteral("Simulated unit");
    QString serial = QStringLiteral("SIM000001");
    QString unitType = QStringLiteral("KLQ8");
    QString mac = QStringLiteral("02:00:00:00:00:01");
    quint8 dbStatus = 0x08;
    bool passwordNeeded = false;
    bool reachable = true;
    int webPort = -1; // -1: the codec's own port
    QHostAddress secondAddress{QStringLiteral("0.0.0.0")};

    // Fixed settings of the image.
    int settingsVersion = 5;
    QString hwtype = QStringLiteral("KLQ8-ETH");
    quint16 vlktype = 1;
    quint8 hwrevision = 2;
    quint8 hwmodification = 0;
    QString swversion = QStringLiteral("1.2.20");
    QString swspecial = QStringLiteral("std");
    int announcedVersion = -1; // -1: settingsVersion
    // --empty fixed|settings: a unit fresh from production (simunitempty.h).
    QString empty;

    // The login password of the image, when one is to be stored.
    QString loginPassword;
    bool loginPasswordGiven = false;
    static constexpr int loginPasswordMaxBytes = 11;

    // Restarts after a programming's CMD_STOP_SETTINGS, as units of versions 3 to 5 do.
    bool stopRestarts = false;

    // Reads "--name value" pairs (the program name excluded). False and *error on an
    // unknown option, a missing value or a value out of range.
    bool parse(const QStringList &arguments, QString *error);
    // One offer field by name (location, serial, type, mac, dbstatus, password, reachable,
    // port, second); false and *error when the name or value is unusable.
    bool setOfferField(const QString &name, const QString &value, QString *error);
    // The six MAC bytes of the mac text ("02:00:00:00:00:01"); false when malformed.
    bool macBytes(quint8 bytes[6]) const;

    // An IPv4 text into *address; false (and *address untouched) for anything else.
    static bool readIpv4(const QString &text, QHostAddress *address);
};
