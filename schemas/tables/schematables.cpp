// The five settings tables are written once, as the rows of the newest version plus the
// changes that earlier versions lack; every table is generated from that at compile time.
#include "schemas/tables/schematables.h"

namespace {

// A settings row. Rows first appear in version `since`; versions before `changedIn`
// carry the row with oldType and oldSize instead.
struct RowSpec {
    uint16_t key;  // absolute, or the offset from the base of a repeated group
    const char *name;
    uint8_t type;
    uint16_t size;
    // The defaults describe a row that is in every version and never changed, so most rows need
    // only their first four values.
    uint8_t since = 1;
    // 0 means no change. Any other value makes oldType and oldSize apply to the versions below it,
    // so all three have to be given together.
    uint8_t changedIn = 0;
    uint8_t oldType = 0;
    uint16_t oldSize = 0;
};

// The size column, not the type, gives the bytes a value occupies: locationName has type STR_60
// but 48 bytes. A fifth value of 4 keeps the last four rows out of versions 1 to 3.
constexpr RowSpec systemRows[] = {
    {1001, "locationName", STR_60, 48},
    {1002, "periodicReset", UINT, 2},
    {1003, "textActive", STR_28, 16},
    {1004, "textInactive", STR_28, 16},
    {1005, "autoSwUpdate", UINT, 1},
    {1006, "autoSwDnldViaGprs", UINT, 1},
    {1007, "tempUnit", UINT, 1},
    {1008, "loginActive", UINT, 1},
    {1009, "settingsChanged", UINT, 1},
    {1010, "pwdLogin", BIN_28, 12},
    {1011, "pwdRecSMSnr", STR_28, 16},
    {1012, "pwdRecEmail", STR_28, 25},
    {1013, "dataRespTimeout", UINT, 2},
    {1014, "reConnectTimeout", UINT, 2},
    {1015, "ipInactivityTimeout", UINT, 2},
    {1016, "bcplLvl", UINT, 1},
    {1017, "statMgrLvl", UINT, 1},
    {1018, "repMgrLvl", UINT, 1},
    {1019, "httpLvl", UINT, 1},
    {1020, "ethLvl", UINT, 1},
    {1021, "gsmLvl", UINT, 1},
    {1022, "dbsLvl", UINT, 1},
    {1023, "bridgeLvl", UINT, 1},
    {1024, "hayesLvl", UINT, 1},
    {1025, "comMgrLvl", UINT, 1},
    {1026, "mqttLvl", UINT, 1},
    {1027, "periodicCheck", UINT, 1, 4},
    {1028, "periodicStartTime", UINT, 2, 4},
    {1029, "periodicTelNr", STR_60, 40, 4},
    {1030, "periodicText", STR_60, 48, 4},
};

// These rows are the same in all five versions. The settings packet builder writes them with fixed
// widths, so a size changed here has to be changed there too.
constexpr RowSpec ethernetRows[] = {
    {2001, "enabled", UINT, 1},
    {2002, "dhcp", UINT, 1},
    {2003, "dhcpServer", UINT, 1},
    {2004, "dbgUdpClientEnable", UINT, 1},
    {2005, "dbgTcpCliClientEnable", UINT, 1},
    {2006, "ipaddr", UINT, 4},
    {2007, "gateway", UINT, 4},
    {2008, "netmask", UINT, 4},
    {2009, "dnsserver", UINT, 4},
    {2010, "serverPort", UINT, 2},
    {2011, "connectTime", UINT, 2},
    {2012, "dbgUdpServerIpAddr", UINT, 4},
    {2013, "dbgUdpServerPort", UINT, 2},
    {2014, "dbgTcpCliServerIpAddr", UINT, 4},
    {2015, "dbgTcpCliServerPort", UINT, 2},
};

// Names are not unique across groups: dnsserver also stands at 2009. Only the key identifies a
// row.
constexpr RowSpec serverRows[] = {
    {3001, "serverurl", STR_124, 65},
    {3002, "port", UINT, 2},
    {3003, "scriptPath", STR_28, 25},
    {3004, "dnsserver", UINT, 4},
    {3005, "mqtturl", STR_124, 65},
    {3006, "mqttport", UINT, 2},
    {3007, "mqtt3GliveOn", UINT, 1, 3},
};

// One call-list item, keys relative to base + 3 * item.
constexpr RowSpec callListItemRows[] = {
    {1, "name", STR_60, 32},
    {2, "telnr", STR_60, 40, 1, 2, STR_28, 16},
    {3, "acceptTime", UINT, 1},
};
// Lists and items must agree with KLCP_CALLLIST_COUNT and KLCP_CALLLIST_ITEMS, because the packet
// builder computes the same keys on its own.
constexpr int callLists = 3;
// With three rows per item, eight items use offsets 1 to 24 of a list, well below its closing
// marker at offset 99.
constexpr int callListItems = 8;

// One channel, keys relative to its base.
constexpr RowSpec ioChannelRows[] = {
    {1, "chNr", UINT, 1},
    {2, "acdc", UINT, 1},
    {3, "nonc", UINT, 1},
    {4, "puls", UINT, 1},
    {5, "callList", UINT, 1},
    {6, "ioName", STR_60, 48},
    {7, "ioType", UINT, 1},
    {8, "reportRecover", UINT, 1},
    {9, "reportToServer", UINT, 1},
    {10, "thrEnabled_1", UINT, 1},
    {11, "thrEnabled_2", UINT, 1},
    {12, "alarmToServer", UINT, 1},
    {13, "deltaT", SINT, 4},
    {14, "thresholdText1", STR_28, 25},
    {15, "thresholdActive1", SINT, 4},
    {16, "thresholdIdle1", SINT, 4},
    {17, "thresholdText2", STR_28, 25},
    {18, "thresholdActive2", SINT, 4},
    {19, "thresholdIdle2", SINT, 4},
    {20, "unit", STR_12, 8},
    {21, "unitMinScope", SINT, 4},
    {22, "unitMaxScope", SINT, 4},
    {23, "minScope", UINT, 2},
    {24, "maxScope", UINT, 2},
    {25, "delay", UINT, 2},
    {26, "logtime", UINT, 2},
    {27, "pulseTime", UINT, 1},
    {28, "pulseCntMode", UINT, 1},
    {29, "mode", UINT, 1},
    {30, "calcThrActive1", UINT, 2},
    {31, "calcThrIdle1", UINT, 2},
    {32, "calcThrActive2", UINT, 2},
    {33, "calcThrIdle2", UINT, 2},
    {34, "calibrateVr2Wire", UINT, 4},
    {35, "calibrateOffset2Wire", SINT, 2},
    {36, "calibrateVr3Wire", UINT, 4},
    {37, "calibrateOffset3Wire", SINT, 2},
};
// Must agree with KLCP_IO_CHANNELS. Eight channels at a distance of 100 end with the marker 5799,
// below the next group at 6000.
constexpr int ioChannels = 8;
// Channels from this one on have no 2-wire calibration rows (offsets 34 and 35).
constexpr int firstChannelWithout2WireCalibration = 4;

// The keys are absolute, so these rows are added with base 0, though without the closing marker
// that addGroup would write.
constexpr RowSpec powerFailRows[] = {
    {6001, "pwrFailCallList", UINT, 1},
    {6002, "pwrFailReportToServer", UINT, 1},
    {6003, "pwrFailReportRecover", UINT, 1},
    {6004, "errorsCallList", UINT, 1},
    {6005, "siReportToServer", UINT, 1},
    {6006, "siReportRecover", UINT, 1},
    {6007, "pwrFailAlarmToServer", UINT, 1},
    {6008, "pwrFailName", STR_60, 48},
};

// One error-reporting pair, keys relative to 7000 + 2 * pair.
constexpr RowSpec errorReportRows[] = {
    {1, "errorId", UINT, 1},
    {2, "reportEnable", UINT, 1},
};
// The last pair has base 7020 and gives keys 7021 and 7022, the end of the range the packet
// builder sends.
constexpr int errorReportPairs = 11;

// For 8004 and 8005 the trailing values read: present since version 1, changed in version 5,
// before that STR_28 with 16 bytes.
constexpr RowSpec gprsRows[] = {
    {8001, "enabled", UINT, 1},
    {8002, "disconnectWhenAlarm", UINT, 1},
    {8003, "apn", STR_60, 48},
    {8004, "login", STR_28, 25, 1, 5, STR_28, 16},
    {8005, "passwd", STR_28, 25, 1, 5, STR_28, 16},
    {8006, "serverPort", UINT, 2},
    {8007, "serverStartString", STR_60, 48},
    {8008, "connectTime", UINT, 2},
};

constexpr RowSpec gsmRows[] = {
    {9001, "enabled", UINT, 1},
    {9002, "smsInEnabled", UINT, 1},
    {9003, "pinEnabled", UINT, 1},
    {9004, "pincode", STR_12, 9},
    {9005, "newpin", STR_12, 9},
    {9006, "pukcode", STR_12, 9},
    {9007, "providercode", UINT, 4, 4},
};

// Only the last row depends on the version; it is missing below version 4.
constexpr RowSpec modemRows[] = {
    {10001, "localPlcConnection", UINT, 1},
    {10002, "handshakeOn", UINT, 1},
    {10003, "hayesModemOn", UINT, 1},
    {10004, "echoOn", UINT, 1},
    {10005, "resultCodeOn", UINT, 1},
    {10006, "resultCodeNumeric", UINT, 1},
    {10007, "dtrActive", UINT, 1},
    {10008, "autoAnswerOn", UINT, 1},
    {10009, "baudrate", UINT, 1},
    {10010, "params", UINT, 1},
    {10011, "clientModeEnabled", UINT, 1},
    {10012, "serverModeEnabled", UINT, 1},
    {10013, "connType", UINT, 1},
    {10014, "alarmEnabled", UINT, 1},
    {10015, "remSrvIp", UINT, 4},
    {10016, "remSrvPort", UINT, 2},
    {10017, "listenPortPlc", UINT, 2},
    {10018, "serverIpPlc", UINT, 4},
    {10019, "serverPortPlc", UINT, 2},
    {10020, "listenPortRem", UINT, 2},
    {10021, "ipWhiteList_0", UINT, 4},
    {10022, "ipWhiteList_1", UINT, 4},
    {10023, "connectString", STR_28, 13},
    {10024, "remSrvUrl", STR_124, 65, 4},
};

// This group is added with SCHEMA_ATTR_FIXED, which its two markers carry as well.
constexpr RowSpec fixedRows[] = {
    {65001, "allowEditFixedSettings", UINT, 1},
    {65002, "settingsVersion", UINT, 1},
    {65003, "mac", BIN_12, 6},
    {65004, "serial", STR_28, 13},
    {65005, "hwtype", STR_28, 21},
    {65006, "vlktype", UINT, 2},
    {65007, "hwrevision", UINT, 1},
    {65008, "hwmodification", UINT, 1},
    {65009, "swversion", STR_28, 17},
    {65010, "swspecial", STR_12, 5},
    {65011, "newSwAvailable", UINT, 1},
};

// Adds the form of one row that is valid in the given version, or nothing. The sink may be a
// counter or a writer, so the choice made here must depend on the arguments alone.
template <typename Sink>
constexpr void addRow(Sink &sink, const RowSpec &rowDef, int version, int keyBase, uint8_t attr)
{
    if (version < rowDef.since)
        return;
    // For login, with changedIn 5, version 4 gets the old 16 bytes and version 5 the new 25. The
    // test against 0 spells out that 0 marks an unchanged row.
    const bool old = rowDef.changedIn != 0 && version < rowDef.changedIn;
    sink.add(static_cast<uint16_t>(keyBase + rowDef.key), old ? rowDef.oldType : rowDef.type,
             old ? rowDef.oldSize : rowDef.size, rowDef.name, attr);
}

// Taking the array by reference lets the compiler deduce its length, so a new row is picked up
// without changing a count here.
template <typename Sink, size_t M>
constexpr void addRows(Sink &sink, const RowSpec (&specs)[M], int version, int keyBase = 0,
                       uint8_t attr = SCHEMA_ATTR_ORDINARY)
{
    for (size_t i = 0; i < M; ++i)
        addRow(sink, specs[i], version, keyBase, attr);
}

// Suits groups with absolute keys, as the base is fixed at 0. Both markers count as rows of the
// table and share the attribute of the group.
template <typename Sink, size_t M>
constexpr void addGroup(Sink &sink, uint16_t marker, uint16_t closingMarker, const RowSpec (&specs)[M],
                        int version, uint8_t attr = SCHEMA_ATTR_ORDINARY)
{
    addSchemaMarker(sink, marker, attr);
    addRows(sink, specs, version, 0, attr);
    addSchemaMarker(sink, closingMarker, attr);
}

// Defines content and order of a whole table in one place. Counting and writing both run through
// it, so the two cannot drift apart. The order of the calls yields ascending keys from 1000 to
// 65535, and a new group should be put in at its place in that order.
template <typename Sink>
constexpr void addSettingsRows(Sink &sink, int version)
{
    addGroup(sink, KEY_GRP_SYSTEM, KEY_GRP_SYSTEM_END, systemRows, version);
    addGroup(sink, KEY_GRP_ETHERNET, KEY_GRP_ETHERNET_END, ethernetRows, version);
    addGroup(sink, KEY_GRP_SERVER, KEY_GRP_SERVER_END, serverRows, version);

    for (int list = 0; list < callLists; ++list) {
        const int base = KEY_GRP_CALLLISTS + 100 * list;
        addSchemaMarker(sink, static_cast<uint16_t>(base));
        // Item 7 of list 2 has base 4200 + 21 and so gets the keys 4222 to 4224.
        for (int item = 0; item < callListItems; ++item)
            addRows(sink, callListItemRows, version, base + 3 * item);
        addSchemaMarker(sink, static_cast<uint16_t>(base + 99));
    }

    for (int channel = 0; channel < ioChannels; ++channel) {
        const int base = KEY_GRP_IO_CHANNEL + 100 * channel;
        addSchemaMarker(sink, static_cast<uint16_t>(base));
        for (const RowSpec &rowDef : ioChannelRows) {
            // Channels 4 to 7 keep offsets 36 and 37 but lose 34 and 35, so 5434 is in no table
            // while 5436 is. Including markers, channels 0 to 3 have 39 rows and the others 37.
            if (channel >= firstChannelWithout2WireCalibration && (rowDef.key == 34 || rowDef.key == 35))
                continue;
            addRow(sink, rowDef, version, base, SCHEMA_ATTR_ORDINARY);
        }
        addSchemaMarker(sink, static_cast<uint16_t>(base + 99));
    }

    addSchemaMarker(sink, KEY_GRP_SYS_INPUTS);  // the power-fail part has no closing marker
    addRows(sink, powerFailRows, version);
    // The next marker follows 6008 directly, so the end of the 6000 group shows only by the start
    // of this one.
    addSchemaMarker(sink, KEY_GRP_SYS_ERRORS);
    for (int pair = 0; pair < errorReportPairs; ++pair)
        addRows(sink, errorReportRows, version, KEY_GRP_SYS_ERRORS + 2 * pair);
    addSchemaMarker(sink, KEY_GRP_SYS_ERRORS_END);

    addGroup(sink, KEY_GRP_GPRS, KEY_GRP_GPRS_END, gprsRows, version);
    addGroup(sink, KEY_GRP_GSM, KEY_GRP_GSM_END, gsmRows, version);
    addGroup(sink, KEY_GRP_MODEM, KEY_GRP_MODEM_END, modemRows, version);
    addGroup(sink, KEY_GRP_FIXED, KEY_GRP_FIXED_END, fixedRows, version, SCHEMA_ATTR_FIXED);

    // Two closing rows end every version's table, both with the terminator attribute and size 0.
    addSchemaMarker(sink, KEY_TERMINATOR, SCHEMA_ATTR_TERMINATOR);
    addSchemaMarker(sink, KEY_TERMINATOR_LAST, SCHEMA_ATTR_TERMINATOR);
}

// Runs the same generation with a sink that only counts. This gives 526 rows for versions 1 and 2,
// 527 for version 3 and 533 for versions 4 and 5.
constexpr size_t settingsRowCount(int version)
{
    SchemaRowCounter counter;
    addSettingsRows(counter, version);
    return counter.count;
}

template <size_t N>
constexpr SchemaRows<N> buildSettingsTable(int version)
{
    SchemaRowWriter<N> writer;
    addSettingsRows(writer, version);
    // The writer itself stops at a row too many; this test catches too few, which would otherwise
    // leave all-zero rows at the end of the table.
    if (writer.count != N)
        throw "schema table has fewer rows than declared";
    return writer.rows;
}

// Ties the declared array sizes to the generated rows. Adding or removing a row means adjusting
// the constant of every version that contains it, and the message names the version that is off.
static_assert(settingsRowCount(1) == SCHEMA_ROWS_VERSION_1, "rows of version 1");
static_assert(settingsRowCount(2) == SCHEMA_ROWS_VERSION_2, "rows of version 2");
static_assert(settingsRowCount(3) == SCHEMA_ROWS_VERSION_3, "rows of version 3");
static_assert(settingsRowCount(4) == SCHEMA_ROWS_VERSION_4, "rows of version 4");
static_assert(settingsRowCount(5) == SCHEMA_ROWS_VERSION_5, "rows of version 5");

// Evaluated by the compiler: a table that cannot be built stops the build.
constexpr SchemaRows<SCHEMA_ROWS_VERSION_1> version1 = buildSettingsTable<SCHEMA_ROWS_VERSION_1>(1);
// Same row count as version 1; the difference is the telnr row of each call-list item, which grows
// from 16 to 40 bytes.
constexpr SchemaRows<SCHEMA_ROWS_VERSION_2> version2 = buildSettingsTable<SCHEMA_ROWS_VERSION_2>(2);
// Adds one row to version 2, key 3007.
constexpr SchemaRows<SCHEMA_ROWS_VERSION_3> version3 = buildSettingsTable<SCHEMA_ROWS_VERSION_3>(3);
// Adds six rows to version 3: 1027 to 1030, 9007 and 10024.
constexpr SchemaRows<SCHEMA_ROWS_VERSION_4> version4 = buildSettingsTable<SCHEMA_ROWS_VERSION_4>(4);
// Has the same keys as version 4; only 8004 and 8005 grow, from 16 to 25 bytes.
constexpr SchemaRows<SCHEMA_ROWS_VERSION_5> version5 = buildSettingsTable<SCHEMA_ROWS_VERSION_5>(5);

} // namespace

// Constant-initialised: the tables are valid before any code runs.
const SchemaRows<SCHEMA_ROWS_VERSION_1> schemaRowsVersion1 = version1;
const SchemaRows<SCHEMA_ROWS_VERSION_2> schemaRowsVersion2 = version2;
const SchemaRows<SCHEMA_ROWS_VERSION_3> schemaRowsVersion3 = version3;
const SchemaRows<SCHEMA_ROWS_VERSION_4> schemaRowsVersion4 = version4;
const SchemaRows<SCHEMA_ROWS_VERSION_5> schemaRowsVersion5 = version5;

// Returns a pointer to constant static data that the caller must not free. Since the row type is
// the same for all versions, one pointer type serves tables of different lengths.
const SchemaEntry *schemaTableOfVersion(int version, uint16_t *count)
{
    const SchemaEntry *table = nullptr;
    uint16_t rows = 0;
    // Higher bits are ignored: 0x105 selects version 5, and 0x100 counts as 0, which has no table.
    switch (version & 0xFF) {
    case 1: table = schemaRowsVersion1.row; rows = SCHEMA_ROWS_VERSION_1; break;
    case 2: table = schemaRowsVersion2.row; rows = SCHEMA_ROWS_VERSION_2; break;
    case 3: table = schemaRowsVersion3.row; rows = SCHEMA_ROWS_VERSION_3; break;
    case 4: table = schemaRowsVersion4.row; rows = SCHEMA_ROWS_VERSION_4; break;
    case 5: table = schemaRowsVersion5.row; rows = SCHEMA_ROWS_VERSION_5; break;
    // An unknown version keeps the null table and the zero count set above.
    default: break;
    }
    // The count is optional, but it is also written for an unknown version, so a caller never
    // keeps a stale number next to a null table.
    if (count)
        *count = rows;
    return table;
}
