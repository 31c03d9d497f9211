// The command-line table: every option, values that do not parse, options standing last
// and values that are tested again in the same pass.
#include "frame/accesscode.h"
#include "frame/commandlineoptions.h"
#include "tests/support/programtest.h"
#include "frame/tarnconfig.h"
#include "settings/typedsettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace {

// Stands in for the real scrambler with a result that can be worked out by hand: each byte is
// XORed with 0x5A, so '-' (0x2D) becomes 0x77. Exactly len bytes are written, without a
// terminator.
void xorScrambler(char *dst, const char *src, int len)
{
    // The zero fill makes a source shorter than len count as padded with zeros, which come out as
    // 0x5A. The source is read completely before dst is written, so both may be the same buffer.
    QByteArray work(len + 1, '\0');
    // Stops at the terminator, so nothing behind a short source is read.
    for (int i = 0; i < len && src[i]; ++i)
        work[i] = src[i];
    for (int i = 0; i < len; ++i)
        dst[i] = char(work[i] ^ 0x5A);
}

// Compares field by field with EXPECT, so one run shows each field that differs. A field not
// listed here goes unchecked in the whole table.
void expectSame(const CommandLineOptions &actual, const CommandLineOptions &expected)
{
    EXPECT_EQ(actual.broadcastPort, expected.broadcastPort);
    EXPECT_EQ(actual.debugMode, expected.debugMode);
    EXPECT_EQ(actual.encrypt, expected.encrypt);
    EXPECT_EQ(actual.ioStatusPolling, expected.ioStatusPolling);
    EXPECT_EQ(actual.allowEditFixedSettings, expected.allowEditFixedSettings);
    EXPECT_EQ(actual.macToSelect, expected.macToSelect);
    EXPECT_EQ(actual.swDnldUrl, expected.swDnldUrl);
    EXPECT_EQ(actual.swDnldUrlGiven, expected.swDnldUrlGiven);
    EXPECT_EQ(actual.simIoStatusRequested, expected.simIoStatusRequested);
    EXPECT_EQ(actual.simCrash, expected.simCrash);
    EXPECT_EQ(actual.eraseSettings, expected.eraseSettings);
    EXPECT_EQ(actual.forceUpdate, expected.forceUpdate);
    EXPECT_EQ(actual.noSwUpgr, expected.noSwUpgr);
    EXPECT_EQ(actual.udpDbgPort, expected.udpDbgPort);
    EXPECT_EQ(actual.productionIniFailed, expected.productionIniFailed);
}

// One row of the table: the arguments and the change they make to default options.
struct OptionCase
{
    const char *name;
    QStringList arguments; // after the program path
    // Applied to default options; an empty body says that the arguments leave the compared fields
    // at their defaults.
    std::function<void(CommandLineOptions &)> expect;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OptionCase; failures then show the row's name instead of its raw bytes.
void PrintTo(const OptionCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface adds only the parameter; TestWithParam would bring a second ::testing::Test
// base beside the one of ProgramTest.
class CommandLineTableTest : public ProgramTest, public ::testing::WithParamInterface<OptionCase>
{
};

TEST_P(CommandLineTableTest, SetsExactlyWhatTheOptionSays)
{
    // Starting from the defaults also catches an option that sets a field it should leave alone.
    CommandLineOptions expected;
    GetParam().expect(expected);
    const CommandLineOptions actual = CommandLineOptions::parse(QStringList{"/opt/tarn/Tarn"} + GetParam().arguments);
    expectSame(actual, expected);
}

using O = CommandLineOptions;
// The broadcast number is added to a default base of 57985: 3 gives 57988 and 7550 gives 65535,
// while 7551 would give 65536, no longer a port, and leaves the default. The debug port instead
// keeps its low 16 bits: 70000 - 65536 = 4464.
const OptionCase optionCases[] = {
    {"NoOptions", {}, [](O &) {}},
    {"Debug", {"-debug"}, [](O &o) { o.debugMode = true; }},
    {"Encrypt", {"-encrypt"}, [](O &o) { o.encrypt = true; }},
    {"NoIoStat", {"-no_iostat"}, [](O &o) { o.ioStatusPolling = false; }},
    {"SimIoStatus", {"-sim_iostatus"}, [](O &o) { o.simIoStatusRequested = true; }},
    {"SimCrash", {"-sim_crash"}, [](O &o) { o.simCrash = true; }},
    {"Eps", {"-eps"}, [](O &o) { o.eraseSettings = true; }},
    {"ForceUpdate", {"-force_update"}, [](O &o) { o.forceUpdate = true; }},
    {"NoUiIsForMain", {"-noui", "-lng", "-testrun"}, [](O &) {}},
    {"NoSwUpgr", {"-noswupgr"}, [](O &o) { o.noSwUpgr = true; }},
    {"NoSwUpgrAlsoAsAValue", {"-production_mac", "-noswupgr"}, [](O &o) {
         // The same argument counts twice, as the MAC value and as the option. Compare
         // ProductionMacSwallowsItsValue, where "-debug" in that place is only the value.
         o.macToSelect = "-noswupgr";
         o.noSwUpgr = true;
     }},
    {"NoSwUpgrExactly", {"-NOSWUPGR", "-noswupgrx"}, [](O &) {}},
    {"CaseSensitive", {"-DEBUG", "-Encrypt"}, [](O &) {}},
    {"UnknownIgnored", {"foo", "--debug", "-debugx"}, [](O &) {}},
    {"BroadcastNr", {"-udp_broadcast_nr", "3"}, [](O &o) { o.broadcastPort = 57988; }},
    {"BroadcastNrNotANumber", {"-udp_broadcast_nr", "abc"}, [](O &) {}},
    {"BroadcastNrLast", {"-udp_broadcast_nr"}, [](O &) {}},
    {"BroadcastNrThenDebug", {"-udp_broadcast_nr", "-debug"}, [](O &o) { o.debugMode = true; }},
    {"BroadcastNrOutOfRange", {"-udp_broadcast_nr", "7551"}, [](O &) {}},
    {"BroadcastNrHighestPort", {"-udp_broadcast_nr", "7550"}, [](O &o) { o.broadcastPort = 65535; }},
    {"DbgPort", {"-udp_dbg_port", "10001"}, [](O &o) { o.udpDbgPort = 10001; }},
    {"DbgPortLow16Bits", {"-udp_dbg_port", "70000"}, [](O &o) { o.udpDbgPort = 4464; }},
    {"DbgPortNotANumber", {"-udp_dbg_port", "12ab"}, [](O &) {}},
    {"DbgPortLast", {"-udp_dbg_port"}, [](O &) {}},
    {"ProductionMac", {"-production_mac", "02:00:11:ff:d0:0a"}, [](O &o) { o.macToSelect = "02:00:11:ff:d0:0a"; }},
    {"MacToSelect", {"-mac_to_select", "02:00:11:FF:D0:0B"}, [](O &o) { o.macToSelect = "02:00:11:FF:D0:0B"; }},
    {"ProductionMacLast", {"-debug", "-production_mac"}, [](O &o) { o.debugMode = true; }},
    {"ProductionMacSwallowsItsValue", {"-production_mac", "-debug"}, [](O &o) { o.macToSelect = "-debug"; }},
    {"ProductionIniLast", {"-production_ini"}, [](O &) {}},
    {"SwDnldUrl",
     {"-sw_dnld_url", "http://127.0.0.1:9/klx"},
     [](O &o) {
         o.swDnldUrl = "http://127.0.0.1:9/klx";
         // The flag is set along with the URL; with the value missing (SwDnldUrlLast) both stay at
         // their defaults.
         o.swDnldUrlGiven = true;
     }},
    {"SwDnldUrlLast", {"-sw_dnld_url"}, [](O &) {}},
    {"SwDnldUrlValueTestedInSamePass",
     {"-sw_dnld_url", "-sim_iostatus"},
     [](O &o) {
         // Unlike the value of -production_mac, this one is taken as the URL and still switches on
         // the option it spells.
         o.swDnldUrl = "-sim_iostatus";
         o.swDnldUrlGiven = true;
         o.simIoStatusRequested = true;
     }},
    {"Several",
     {"-debug", "-no_iostat", "-udp_dbg_port", "4000", "-force_update"},
     [](O &o) {
         o.debugMode = true;
         o.ioStatusPolling = false;
         o.udpDbgPort = 4000;
         o.forceUpdate = true;
     }},
};

// The row's name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Options, CommandLineTableTest, ::testing::ValuesIn(optionCases),
                         [](const ::testing::TestParamInfo<OptionCase> &info) { return std::string(info.param.name); });

class CommandLineTest : public ProgramTest
{
};

TEST_F(CommandLineTest, ProgramPathIsTestedLikeAnyArgument)
{
    // The list's first element, normally the program path, is not skipped.
    EXPECT_TRUE(CommandLineOptions::parse({"-debug"}).debugMode);
}

TEST_F(CommandLineTest, BroadcastPortStartsFromTheGivenBase)
{
    // The second argument replaces the default base: 1000 + 5 = 1005. A negative number counts
    // down from the base, as the next line shows: 57985 - 5 = 57980.
    EXPECT_EQ(CommandLineOptions::parse({"Tarn", "-udp_broadcast_nr", "5"}, 1000).broadcastPort, 1005);
    EXPECT_EQ(CommandLineOptions::parse({"Tarn", "-udp_broadcast_nr", "-5"}).broadcastPort, 57980);
}

TEST_F(CommandLineTest, AccessCodeAcceptedOnlyInItsScrambledForm)
{
    setAccessCodeScrambler(&xorScrambler);
    const QString code = "-abcdefghij-";
    const QString form = QString::fromLatin1(scrambledAccessCode(code, &xorScrambler));
    // Twelve characters give twelve bytes, two hex digits each; here the form starts with 773b38.
    ASSERT_EQ(form.size(), 24);
    // The first entry does not match, so acceptance shows that later entries are tried too.
    TarnConfig::setAccessCodes({"000000000000000000000000", form});

    EXPECT_TRUE(CommandLineOptions::parse({"Tarn", code}).allowEditFixedSettings);
    EXPECT_FALSE(CommandLineOptions::parse({"Tarn", "-abcdefghiX-"}).allowEditFixedSettings);
    // The form must match exactly, including the case of its hex digits.
    TarnConfig::setAccessCodes({form.toUpper()});
    // The form contains hex letters, such as the b in 3b, so upper case really changes it.
    EXPECT_FALSE(CommandLineOptions::parse({"Tarn", code}).allowEditFixedSettings);
}

// A candidate has twelve characters with a dash at both ends. The arguments miss this by length
// (11 and 13) or by a dash (both, or only the last).
TEST_F(CommandLineTest, AccessCodeOfOtherLengthIsNeverTried)
{
    int calls = 0;
    // A lambda converts to a plain function pointer only without captures, so it reaches the local
    // count through a static pointer, set anew on each run.
    static int *counter = nullptr;
    counter = &calls;
    setAccessCodeScrambler([](char *dst, const char *src, int len) {
        ++*counter;
        xorScrambler(dst, src, len);
    });
    // These forms are made with xorScrambler directly, so making them does not raise the count.
    TarnConfig::setAccessCodes({QString::fromLatin1(scrambledAccessCode("-abcdefghi-", &xorScrambler)),
                                QString::fromLatin1(scrambledAccessCode("-abcdefghijk-", &xorScrambler))});
    const CommandLineOptions options = CommandLineOptions::parse({"Tarn", "-abcdefghi-", "-abcdefghijk-",
                                                                  "xabcdefghijx", "-abcdefghijx"});
    EXPECT_FALSE(options.allowEditFixedSettings);
    // Zero calls show that the arguments are turned down before any scrambling, not by a failed
    // comparison.
    EXPECT_EQ(calls, 0);
}

TEST_F(CommandLineTest, DefaultAccessFormsAreTheDeliveredOnes)
{
    // Pins the list's content and order as it stands without setAccessCodes; a change to the
    // built-in forms must be made here as well.
    EXPECT_EQ(TarnConfig::accessCodes(),
              QStringList({"c4e9f1a0b7d3c6e2f8a4b1c9", "e0c7a9f4d1b8e6c3a2f5d9b0", "9f3e1c8a7b4d2e6f0a5c3b8e"}));
}

TEST_F(CommandLineTest, StoreScramblerIsTheDefault)
{
    setAccessCodeScrambler(storeAccessCodeScrambler());
    const QString code = "-abcdefghij-";
    quint8 expected[12];
    // Computes the expected bytes without scrambledAccessCode, so that the comparison below checks
    // one path against the other.
    scramblePassword(expected, "-abcdefghij-", 12);
    const QByteArray form = QByteArray(reinterpret_cast<const char *>(expected), 12).toHex();
    EXPECT_EQ(scrambledAccessCode(code, accessCodeScrambler()), form);
    // Without this, a scrambler that merely copied its input would pass the comparison above.
    EXPECT_NE(form, QByteArray("-abcdefghij-").toHex()) << "the code is really scrambled";
    TarnConfig::setAccessCodes({QString::fromLatin1(form)});
    EXPECT_TRUE(CommandLineOptions::parse({"Tarn", code}).allowEditFixedSettings);
}

TEST_F(CommandLineTest, WithoutScramblerNoCodeIsAccepted)
{
    // The listed form would match under xorScrambler, but this test installs no scrambler, so
    // parse has nothing to turn the code into that form.
    TarnConfig::setAccessCodes({QString::fromLatin1(scrambledAccessCode("-abcdefghij-", &xorScrambler))});
    EXPECT_FALSE(CommandLineOptions::parse({"Tarn", "-abcdefghij-"}).allowEditFixedSettings);
}

} // namespace
