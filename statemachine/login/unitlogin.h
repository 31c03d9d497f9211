#pragma once
// What a unit's system settings say about its login: whether a tool holds the unit's
// login flag, and the unit's login password.
#include <QString>
#include <QtGlobal>

// Settings keys of the login.
constexpr quint16 keyLoginActive = 1008;
constexpr quint16 keyPwdLogin = 1010;
constexpr int pwdLoginSize = 12;

// The one rule for the login flag (loginActive) in every login state: any value other than
// 0 means that a tool holds the unit. A value that no tool writes is not taken as free, so
// the tool never claims a unit whose flag it cannot read as released.
bool loginFlagHeld(quint8 loginActive);

// The login password held in the stored form of pwdLogin (len scrambled bytes); empty when
// the unit has none. The raw bytes decide: a field that was never filled (all 0x00, as the
// factory settings leave it, or all 0xFF) or whose unscrambled text begins with NUL holds
// no password. Any other content is the password text, even "0".
QString storedLoginPassword(const quint8 *stored, int len);
