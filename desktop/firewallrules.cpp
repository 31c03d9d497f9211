/*
 * Builds netsh command lines and runs them to replace the program's firewall rules.
 * renewFirewallRules() drives the rest: it deletes by rule name, adds an outgoing and an incoming
 * rule for each program, and stores how the adding went. The deletes must come first, since netsh
 * adds a further rule under a name that already exists and would pile them up at each start.
 */
#include "desktop/firewallrules.h"

#include "session/executenetsh.h"
#include "frame/storedchoice.h"
#include "frame/tarnconstants.h"


QString firewallDeleteRuleCommand(const QString &ruleName)
{
    return QStringLiteral("netsh advfirewall firewall delete rule name=\"%1\"").arg(ruleName);
}

QString firewallAddRuleCommand(const QString &ruleName, const QString &programPath, bool incoming)
{
    const QString head = QStringLiteral("netsh advfirewall firewall add rule name=\"%1\"").arg(ruleName);
    const QString tail = incoming ? QStringLiteral(" dir=in action=allow program=\"%1\"")
                                  : QStringLiteral(" dir=out action=allow program=\"%1\"");
    // Only the tail gets the path, so a "%1" inside the rule name, already in the head, is not
    // taken for a place marker.
    return head + tail.arg(programPath);
}

bool deleteFirewallRule(const QString &ruleName)
{
    return ExecuteNetsh(firewallDeleteRuleCommand(ruleName).toUtf8().constData());
}

bool addFirewallRule(QString &programPath, const QString &ruleName)
{
    programPath.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Both runs are finished before their results are combined; joined directly with &&, a failed
    // outgoing run would skip the incoming one.
    const bool outgoing = ExecuteNetsh(firewallAddRuleCommand(ruleName, programPath, false).toUtf8().constData());
    const bool incoming = ExecuteNetsh(firewallAddRuleCommand(ruleName, programPath, true).toUtf8().constData());
    return outgoing && incoming;
}

void renewFirewallRules(const QString &tarnProgramPath, const QString &workingDir)
{
    // The results are ignored: on a first start there is no rule to delete, and that must not stop
    // the adding.
    deleteFirewallRule(httpSrvFirewallRuleName);
    deleteFirewallRule(dhcpSrvFirewallRuleName);

    // A copy, because addFirewallRule() rewrites the slashes in the string it is given.
    QString tarnPath = tarnProgramPath;
    const bool httpRuleAdded = addFirewallRule(tarnPath, httpSrvFirewallRuleName);
    QString dhcpPath = workingDir + QStringLiteral("/dhcpsrv.exe");
    const bool dhcpRuleAdded = addFirewallRule(dhcpPath, dhcpSrvFirewallRuleName);
    const QString why =
        StoredChoice::store({{HttpSrvFirewallSet, httpRuleAdded ? QStringLiteral("Yes") : QStringLiteral("No")},
                             {DhcpFirewallSet, dhcpRuleAdded ? QStringLiteral("Yes") : QStringLiteral("No")}});
    if (!why.isEmpty())
        qCWarning(main_d).noquote() << "renewFirewallRules(): not kept:" << why;
}
