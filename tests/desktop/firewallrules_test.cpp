// The netsh command lines, their runs and what the firewall step records.
#include "session/executenetsh.h"
#include "desktop/firewallrules.h"
#include "tests/desktop/desktoptestsupport.h"
#include "tests/support/logcapture.h"
#include "frame/tarnconstants.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

class FirewallRulesTest : public DesktopTest
{
};

TEST_F(FirewallRulesTest, CommandLinesAreBuiltExactly)
{
    // Netsh deletes by name alone here, so one command removes both the incoming and the outgoing
    // rule. The last argument of the add command picks the direction: false gives dir=out, true
    // gives dir=in.
    EXPECT_EQ(firewallDeleteRuleCommand("Tarn Http server"),
              "netsh advfirewall firewall delete rule name=\"Tarn Http server\"");
    EXPECT_EQ(firewallAddRuleCommand("Tarn Http server", "C:\\Tarn\\Tarn.exe", false),
              "netsh advfirewall firewall add rule name=\"Tarn Http server\" dir=out action=allow "
              "program=\"C:\\Tarn\\Tarn.exe\"");
    EXPECT_EQ(firewallAddRuleCommand("DHCP Server for Windows", "C:\\w\\dhcpsrv.exe", true),
              "netsh advfirewall firewall add rule name=\"DHCP Server for Windows\" dir=in action=allow "
              "program=\"C:\\w\\dhcpsrv.exe\"");
}

TEST_F(FirewallRulesTest, ExecuteNetshKeepsQuotedPartsAsSingleArguments)
{
    // The first word becomes the program and the rest its arguments. Quotes only hold a part
    // together and are dropped, so name=Tarn Http server arrives as one argument, and the
    // backslashes of the path stay as they are.
    EXPECT_TRUE(ExecuteNetsh("netsh advfirewall firewall add rule name=\"Tarn Http server\" dir=in action=allow "
                             "program=\"C:\\Program Files\\Tarn\\Tarn.exe\""));
    ASSERT_EQ(netsh.calls.size(), 1);
    EXPECT_EQ(netsh.calls[0].program, "netsh");
    EXPECT_EQ(netsh.calls[0].arguments,
              QStringList({"advfirewall", "firewall", "add", "rule", "name=Tarn Http server", "dir=in",
                           "action=allow", "program=C:\\Program Files\\Tarn\\Tarn.exe"}));
    EXPECT_GT(netsh.lastTimeoutMs, 0) << "every run has a bounded wait";
}

TEST_F(FirewallRulesTest, ExecuteNetshReportsEveryFailure)
{
    // Neither of these is a normal finish, so the outcome has to count as well as the exit code.
    // Only a finished run with exit code 0 gives true.
    ProcessResult timedOut;
    timedOut.outcome = ProcessResult::Outcome::TimedOut;
    ProcessResult crashed;
    crashed.outcome = ProcessResult::Outcome::Crashed;
    const struct {
        ProcessResult result;
        bool expected;
    } cases[] = {{finishedWith(0), true}, {finishedWith(1), false}, {failedToStart(), false},
                 {timedOut, false},       {crashed, false}};
    for (const auto &c : cases) {
        netsh.results = {c.result};
        netsh.calls.clear();
        EXPECT_EQ(ExecuteNetsh("netsh advfirewall show currentprofile"), c.expected);
    }
    // Emptied so that the last check shows that an empty or null command line starts no process at
    // all.
    netsh.calls.clear();
    EXPECT_FALSE(ExecuteNetsh(""));
    EXPECT_FALSE(ExecuteNetsh(nullptr));
    EXPECT_TRUE(netsh.calls.isEmpty());
}

TEST_F(FirewallRulesTest, AddRuleTurnsThePathIntoAWindowsPathInPlace)
{
    // The path is taken by reference and the caller's string is changed, so it must be a variable
    // that may be overwritten. No results are scripted, so both runs, outgoing first and then
    // incoming, count as successful.
    QString path = "/opt/tarn/bin/Tarn";
    EXPECT_TRUE(addFirewallRule(path, "Tarn Http server"));
    EXPECT_EQ(path, "\\opt\\tarn\\bin\\Tarn");
    ASSERT_EQ(netsh.calls.size(), 2);
    EXPECT_TRUE(netsh.calls[0].arguments.contains("dir=out"));
    EXPECT_TRUE(netsh.calls[1].arguments.contains("dir=in"));
    EXPECT_EQ(netsh.calls[1].arguments.last(), "program=\\opt\\tarn\\bin\\Tarn");
}

TEST_F(FirewallRulesTest, RenewRunsSixCommandsInOrderAndRecordsSuccess)
{
    renewFirewallRules("/opt/tarn/Tarn", "/srv/work");
    QStringList seen;
    // Joining with a bar keeps the argument borders visible: a rule name split at its spaces would
    // show up as extra bars.
    for (const auto &call : netsh.calls)
        seen << "netsh " + call.arguments.join('|');
    // The deletes have to come before the adds. They match by name, so a later delete would remove
    // the new rules, and without them netsh would pile up rules of the same name with each run.
    EXPECT_EQ(seen, QStringList({
                        "netsh advfirewall|firewall|delete|rule|name=Tarn Http server",
                        "netsh advfirewall|firewall|delete|rule|name=DHCP Server for Windows",
                        "netsh advfirewall|firewall|add|rule|name=Tarn Http server|dir=out|action=allow|"
                        "program=\\opt\\tarn\\Tarn",
                        "netsh advfirewall|firewall|add|rule|name=Tarn Http server|dir=in|action=allow|"
                        "program=\\opt\\tarn\\Tarn",
                        "netsh advfirewall|firewall|add|rule|name=DHCP Server for Windows|dir=out|action=allow|"
                        "program=\\srv\\work\\dhcpsrv.exe",
                        "netsh advfirewall|firewall|add|rule|name=DHCP Server for Windows|dir=in|action=allow|"
                        "program=\\srv\\work\\dhcpsrv.exe",
                    }));
    QSettings settings;
    EXPECT_EQ(settings.value(HttpSrvFirewallSet).toString(), "Yes");
    EXPECT_EQ(settings.value(DhcpFirewallSet).toString(), "Yes");
}

TEST_F(FirewallRulesTest, RuleThatWasNotAddedIsNotRecordedAsSet)
{
    // Deletes fail (no rule yet), the Tarn rule's incoming half fails, the DHCP rule succeeds.
    netsh.results = {finishedWith(1), finishedWith(1), finishedWith(0), finishedWith(5), finishedWith(0),
                     finishedWith(0)};
    renewFirewallRules("/opt/tarn/Tarn", "/srv/work");
    EXPECT_EQ(netsh.calls.size(), 6);
    QSettings settings;
    EXPECT_EQ(settings.value(HttpSrvFirewallSet).toString(), "No");
    EXPECT_EQ(settings.value(DhcpFirewallSet).toString(), "Yes");
}

TEST_F(FirewallRulesTest, MissingNetshIsLoggedAndTheSequenceGoesOn)
{
    // The recorder repeats its last result, so this one entry makes all six runs fail to start.
    netsh.results = {failedToStart()};
    QSettings().setValue(HttpSrvFirewallSet, "Yes"); // left over from an earlier start
    tarntest::LogCapture log;
    renewFirewallRules("/opt/tarn/Tarn", "/srv/work");
    EXPECT_EQ(netsh.calls.size(), 6);
    // The line names the program once, then its arguments.
    EXPECT_EQ(log.count("Error while trying to execute netsh advfirewall firewall "), 6);
    EXPECT_EQ(log.count("netsh netsh"), 0);
    QSettings settings;
    EXPECT_EQ(settings.value(HttpSrvFirewallSet).toString(), "No");
    EXPECT_EQ(settings.value(DhcpFirewallSet).toString(), "No");
}

// Through the real process layer, with a stand-in netsh found on PATH (or none at all).
class RealNetshTest : public DesktopTest
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        // Must follow the base SetUp, which installs the recorder; null brings back the real
        // process layer.
        setNetshRunner(nullptr);
        // Saved before the check below, because TearDown also runs after a failed SetUp and would
        // otherwise overwrite PATH with an empty value.
        savedPath = qgetenv("PATH");
        ASSERT_TRUE(bin.isValid());
    }
    void TearDown() override
    {
        qputenv("PATH", savedPath);
        DesktopTest::TearDown();
    }
    // The script appends each argument it receives to args.txt on a line of its own and then exits
    // with the given code. An argument containing spaces therefore stays on one line, which shows
    // how the command was split.
    void installFakeNetsh(int exitCode)
    {
        QFile file(bin.path() + "/netsh");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" + bin.path().toUtf8()
                   + "/args.txt\"\nexit " + QByteArray::number(exitCode) + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // An empty result also covers the case that the script never ran and no file exists.
    QByteArray recordedArgs()
    {
        QFile file(bin.path() + "/args.txt");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir bin;
    QByteArray savedPath;
};

TEST_F(RealNetshTest, FakeNetshReceivesTheSplitArguments)
{
    installFakeNetsh(0);
    qputenv("PATH", bin.path().toUtf8() + ":/bin:/usr/bin");
    EXPECT_TRUE(ExecuteNetsh(firewallDeleteRuleCommand("Tarn Http server").toUtf8().constData()));
    EXPECT_EQ(recordedArgs(), QByteArray("advfirewall\nfirewall\ndelete\nrule\nname=Tarn Http server\n"));
}

TEST_F(RealNetshTest, NonZeroExitOfFakeNetshIsFalse)
{
    installFakeNetsh(1);
    qputenv("PATH", bin.path().toUtf8() + ":/bin:/usr/bin");
    EXPECT_FALSE(ExecuteNetsh("netsh advfirewall reset"));
}

TEST_F(RealNetshTest, MissingNetshCannotBeStarted)
{
    // PATH holds only the temporary directory, where no netsh was installed, so the start itself
    // fails. All the runs of the renewal below fail the same way, and the rule is recorded as No.
    qputenv("PATH", bin.path().toUtf8());
    EXPECT_FALSE(ExecuteNetsh("netsh advfirewall reset"));
    renewFirewallRules("/opt/tarn/Tarn", bin.path());
    EXPECT_EQ(QSettings().value(HttpSrvFirewallSet).toString(), "No");
}

} // namespace
