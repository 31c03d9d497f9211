#pragma once
// The control channel of the simulated unit: one command per line on standard input, one
// report per line on standard output. Every command is answered with "ok <command>" or
// "error <text>"; the end of standard input ends the program.
//
// Commands:
//   mode normal|silent|nack|damaged|foreign|broadcast|wrongdest
//   delay <ms>                 answer that much later (0: at once)
//   offer <field> <value>      location, serial, type, mac, dbstatus, password, reachable,
//                              port, second (the value may contain blanks)
//   tool <address>             where unasked packets go until a request names the tool
//   send <hex>                 these bytes, as they are, to the tool
//   sendfrom <address> <hex>   the same from another local address
//   sendto <address> <hex>     the same to another address (a broadcast address)
//   unsolicited <type> <sub>   a 9-byte packet of that type and subtype to the tool
//   otheruser hold|off|<n>     another tool holds the login flag (until released, not at
//                              all, or for n more GET_SYSTEM answers)
//   otheruser claim            another tool on the LAN claims the login flag: it is set as
//                              any claim sets it, and any release clears it (the flag names
//                              no owner, so the unit cannot tell one tool's from another's)
//   otheruser tryclaim         a second tool logs in as tools do: it claims the flag only
//                              while it reads clear ("error" when set); from then on every
//                              frame that writes the unit while that claim stands is
//                              reported "beside otheruser <type> <sub>"
//   otheruser letgo            that tool logs out: its flag goes, unless it is no longer
//                              its claim's (cleared since)
//   otheruser tries <ms> <hold> <quiet>  that tool tries so every ms, at a quiet moment (no
//                              frame but a search's for quiet ms), and logs out hold ms after
//                              each claim it got; "otheruser tries 0" stops it (and lets go)
//   linkdrop <ms>              the link drops now: every request is lost for ms
//   claim ack|nack             how CMD_START_CONFIG and PUT_SYSTEM are answered while no
//                              other tool holds the flag
//   password set <text>        the login password of the image (stored form)
//   password clear             no login password (twelve zero bytes)
//   password check <text>      ok when the image holds exactly this password
//   late <ms> [<type> <sub>]  answer the next request (of that type and subtype) that much
//                              later, once
//   late again <type> <sub>    hold the answer to the next request of that type and subtype
//                              until the tool asks it again: then it goes out, the answer to
//                              the repeat right after it
//   late next <type> <sub>     hold the answer to the next request of that type and subtype
//                              until the unit's next request of any kind (a search's aside)
//   late release <type> <sub>  the answer held by "late again" goes out now, unasked
//   silenceat <type> <sub>     silent from the next request of that type and subtype on
//   silencefor <ms> <type> <sub> [<nth>]  from the next (or nth next) request of that type and
//                              subtype on, every request is lost for ms; then the unit
//                              answers again
//   loseat <type> <sub> [<nth> [<ms>]]  the next (or nth next) request of that type and
//                              subtype is taken, but its answer is lost on the way back;
//                              with ms, every request after it is lost for ms
//   dropat <type> <sub> [<nth> [<times>]]  the next (or nth next) request of that type and
//                              subtype is lost on its way to the unit: neither taken nor
//                              answered; with times, so are that many in a row from it
//   doubleat <type> <sub> [<nth> [late|again]]  the answer to the next (or nth next) request
//                              of that type and subtype goes out twice, as a network that
//                              doubles it delivers it: the copy right behind it, or (late)
//                              as the tool's next request comes in, before its answer, or
//                              (again) as its next request of that kind comes in
//   strayat <type> <sub>       the next request of that type and subtype is preceded in
//                              its answer by a RESP_ACK that answers nothing
//   wrongchannel <n>           the next GET_IO_CHANNEL answer carries channel byte n
//   wronglist <n>              the next GET_CALLLISTS answer carries list byte n
//   dump                       the settings of the image, one "setting <key> <hex>" each
//   setting <key> <hex>        the image holds these bytes (the row's size, as dump shows
//                              them) for the key, committed: a value no tool would send
//   nackat <type> <sub> [<n>]  refuse the next (n) requests of that type and subtype
//   reboottime <ms>            how long a reboot keeps the unit silent
//   reboot                     goes down as on CMD_REBOOT (simunitprogram.h)
//   rebootack on|off           CMD_REBOOT is acknowledged before the unit goes down
//   stoprestarts on|off        the unit goes down as on CMD_REBOOT once it answered
//                              CMD_STOP_SETTINGS
//   upd drop|image ...         the firmware update (simunitupdate.h)
//   weather <loss %> <max ms> <double %> <seed>
//                              from now on every datagram to and from the unit is lost,
//                              delayed by 0 to max ms and doubled as the chances say, drawn
//                              from the seed (simunitweather.h)
//   weather off                calm again (datagrams under way still arrive)
//   uptime <minutes>           the unit has run this long since its start (its counters say so)
//   counterwithout <key>       the next counters answer lacks that counter
//   ping
//   quit
// Reports: "ready <address> <port>"; for every datagram received, on the unit's own or on
// its discovery address <at>, "dgram <n> <from> <size> <hex> <at>" ("-" for no bytes) and
// then one line per frame in it: "rx <n> <from> <type> <subtype> <hex> <kind> <at>" for a
// valid frame (unscrambled; kind as the codec names it, e.g. TP_DISCOVER or
// TP_SETTINGS/GET_FIXED), "rxbad <n> <from> <hex> <at>" for the rest of the datagram when
// it forms no valid frame; "unhandled <type> <subtype>"; "tx <to> <written> <hex>" per
// datagram sent; "temppwd <hex>" with the 12 plain code bytes of a CMD_SEND_TEMPPWD;
// "otheruser released" when the other tool lets go after its polls; "status <kind> <n>" for
// each status answer (simunitstatus.h); "late <type> <sub> <ms>" when an answer is held back
// by "late" ("late <type> <sub> again" by "late again"); "stray <type> <sub>" when "strayat" sends its acknowledgement; "silent <type> <sub> <ms>" when "silencefor" starts;
// "lost <type> <sub>" when "loseat" drops an answer; "dropped <type> <sub>" when "dropat"
// loses a request; "doubled <type> <sub>" when "doubleat" doubles an answer; "weather in|out
// <n> lost|doubled <hex>" when the weather loses or doubles the n-th datagram of that way
// (in: to the unit).
#include <QObject>
#include <QSocketNotifier>

class SimUnit;
class SimUnitLogin;
class SimUnitProgram;
class SimUnitUpdate;
class SimUnitSettings;
class SimUnitStatus;
struct SimUnitConfig;

class SimUnitControl : public QObject
{
    Q_OBJECT

public:
    SimUnitControl(SimUnit &unit, SimUnitConfig &config, SimUnitLogin &login, SimUnitSettings &settings,
                   QObject *parent = nullptr);

    static void writeLine(const QString &line);
    void setProgram(SimUnitProgram *unitProgram) { program = unitProgram; }
    void setUpdate(SimUnitUpdate *unitUpdate) { update = unitUpdate; }
    void setStatus(SimUnitStatus *unitStatus) { status = unitStatus; }
    // Runs one command line; the answer goes to standard output.
    void execute(const QString &line);

private slots:
    void readInput();

private:
    // The login commands; false and *error when the command is unusable.
    bool executeLogin(const QString &command, const QStringList &words, const QString &rest, QString *error);
    // The commands that change how the unit answers an editing session.
    bool executeEditing(const QString &command, const QStringList &words, QString *error);

    SimUnit &unit;
    SimUnitConfig &config;
    SimUnitLogin &login;
    SimUnitSettings &settings;
    SimUnitProgram *program = nullptr;
    SimUnitUpdate *update = nullptr;
    SimUnitStatus *status = nullptr;
    // The commands of programming and reboots.
    bool executeProgram(const QString &command, const QStringList &words, QString *error);
    QSocketNotifier notifier;
    QByteArray pending;
};
