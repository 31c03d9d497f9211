/*
 * Draws a random decimal code and converts such a code to letters by repeated division by 26.
 */
#include "statemachine/login/temppasswd.h"

#include <QRandomGenerator>

namespace {

constexpr int tempPasswdDigits = 8;
// Nine digits stay below 2^31, the range the letter form is defined on.
constexpr int lettersMaxDigits = 9;

} // namespace

QString generateTempPasswd()
{
    QString code;
    code.reserve(tempPasswdDigits);
    for (int i = 0; i < tempPasswdDigits; ++i)
        code.append(QChar(u'0' + QRandomGenerator::system()->bounded(10)));
    return code;
}

QString tempPasswdToLetters(const QString &code)
{
    if (code.isEmpty() || code.size() > lettersMaxDigits)
        return QString();
    qint64 value = 0;
    for (const QChar c : code) {
        if (c < u'0' || c > u'9')
            return QString();
        value = value * 10 + (c.unicode() - u'0');
    }
    QString letters;
    letters.reserve(code.size());
    // Runs once per digit of the code, so leading zeros keep the length: "00000027" has the value
    // 27 and gives "BBAAAAAA".
    for (int i = 0; i < code.size(); ++i) {
        letters.append(QChar(u'A' + int(value % 26)));
        value /= 26;
    }
    return letters;
}
