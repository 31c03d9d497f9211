#pragma once
// The two firewall rules that Tarn renews at every start: one for Tarn itself and one
// for the outside DHCP server program. Each run goes through ExecuteNetsh.
#include <QString>

// The netsh command lines, exactly as netsh is given them.
QString firewallDeleteRuleCommand(const QString &ruleName);
QString firewallAddRuleCommand(const QString &ruleName, const QString &programPath, bool incoming);

// One netsh run; true when it succeeded.
bool deleteFirewallRule(const QString &ruleName);

// Two netsh runs, outgoing then incoming; true only when both succeeded. The program path
// is turned into a Windows path in place ("/" becomes "\").
bool addFirewallRule(QString &programPath, const QString &ruleName);

// Deletes both rules, adds them again and records in the persistent settings whether
// each rule was really added ("Yes") or not ("No").
void renewFirewallRules(const QString &tarnProgramPath, const QString &workingDir);
