#pragma once
// Link state of an adapter from the kernel's operstate and carrier files.
#include "platform/net/netadapter.h"

#include <QByteArray>
#include <QNetworkInterface>

// The link state that /sys/class/net/NAME/operstate and .../carrier describe. Interfaces
// that do not track their state report "unknown": then the carrier decides, and an
// unreadable carrier counts as up for loopback (which has no carrier of its own).
NetOperStatus operStatusFrom(const QByteArray &operstate, const QByteArray &carrier, bool loopback);

// The link state from the interface flags alone, for when sysfs does not show the
// interface (another network namespace mounted /sys): running is up, anything else down.
NetOperStatus operStatusFromFlags(QNetworkInterface::InterfaceFlags flags);

// Reads the link state of `intf` from sysfs, checking that sysfs describes this very
// interface (same index); falls back to the flags otherwise.
NetOperStatus readOperStatus(const QNetworkInterface &intf);
