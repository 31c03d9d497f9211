#pragma once
// The channel or list number that a request body names beside the settings it carries.
#include <QByteArray>
#include <QString>

// The integer member `name` of the JSON object in body: its value, Missing when the body
// has no such member (or is no object), Invalid when the value is no whole number from 0
// to 255 (a number, or a text of digits).
namespace bodyindex {
constexpr int Missing = -1;
constexpr int Invalid = -2;
int read(const QByteArray &body, const QString &name);
} // namespace bodyindex
