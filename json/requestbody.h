#pragma once
// The small JSON bodies of the web application's POST routes (a password, a command line, a
// file name, an output switch): one JSON object of a member or two. The body and every text
// are bounded before they are used, and a member is taken only in its own JSON type, so a
// caller never gets a text it did not ask for.
#include "protocol/klcpcommand.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace requestbody {

// Longer bodies are refused before they are parsed.
constexpr int maxBodyBytes = 4096;
// No stored login password or temporary code comes near this.
constexpr int maxPasswordBytes = 64;
// The unit takes 40 bytes of a command line, and the route ends it with CR LF; a longer line
// would reach the unit cut, as a different command.
constexpr int maxCliCommandBytes = int(KLCP_CLI_TEXT_MAX) - 2;
// The longest name a Linux folder entry can have.
constexpr int maxFileNameBytes = 255;

} // namespace requestbody

class RequestBody
{
public:
    explicit RequestBody(const QByteArray &body);

    // What was parsed; an empty object when the body was refused.
    const QJsonDocument &document() const { return m_document; }
    const QJsonObject &object() const { return m_object; }

    // False once anything was refused; refusal() says what, never with the member's value.
    bool ok() const { return m_refusal.isEmpty(); }
    const QString &refusal() const { return m_refusal; }

    // The member as a JSON string of at most maxBytes UTF-8 bytes without a NUL.
    std::optional<QString> text(const QString &member, int maxBytes);
    // The member as a JSON number that is a whole number from minimum to maximum.
    std::optional<int> number(const QString &member, int minimum, int maximum);
    // Records a refusal of the caller's own; returns none for the caller to return.
    std::nullopt_t refuse(const QString &why);

private:
    QJsonDocument m_document;
    QJsonObject m_object;
    QString m_refusal;
};

// A command line holds no control characters: a CR or LF inside it would make two commands
// of one.
bool hasControlCharacter(const QString &text);

// A character that is not shown as what it is or that breaks a text into lines: a control
// character (C0 and C1), a format character (U+202E turns the text around, U+FEFF is
// unseen), a line or paragraph separator, or half a surrogate pair on its own.
bool hasInvisibleCharacter(const QString &text);

// A file name without a folder: not empty, at most requestbody::maxFileNameBytes UTF-8
// bytes, no "/" or "\", no "..", not ".", no invisible character (NUL included).
bool isPlainFileName(const QString &name);
