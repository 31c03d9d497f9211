// The rules of the login: the letter form of the temporary code, the code itself, the login
// flag and what a stored password field holds.
#include "statemachine/login/temppasswd.h"
#include "statemachine/login/unitlogin.h"

#include "frame/tarnconstants.h"
#include "settings/typedsettings.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Each letter is the remainder of a division by 26, with A for 0: 123 leaves 19, then 4, then 0,
// which reads TEA. There are as many letters as the code has digits, so leading zeros show up as A
// letters at the end.
TEST(TempPasswdLetters, AreTheBase26DigitsLeastSignificantFirst)
{
    struct Case
    {
        const char *code;
        const char *letters;
    };
    const Case cases[] = {
        {"00000000", "AAAAAAAA"}, {"00000001", "BAAAAAAA"}, {"00000025", "ZAAAAAAA"}, {"00000026", "ABAAAAAA"},
        {"00000676", "AABAAAAA"}, {"12345678", "UVKABBAA"}, {"07000000", "UAHIPAAA"}, {"99999999", "VZOVKIAA"},
        {"5", "F"},               {"123", "TEA"},
        // Not a code of one to nine digits.
        {"", ""}, {"1234567a", ""}, {"-1234567", ""}, {" 1234567", ""}, {"1234567890", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tempPasswdToLetters(QString::fromLatin1(c.code)), QString::fromLatin1(c.letters)) << c.code;
}

TEST(TempPasswd, IsEightDigitsAndNewEachTime)
{
    QSet<QString> codes;
    for (int i = 0; i < 50; ++i) {
        const QString code = generateTempPasswd();
        ASSERT_EQ(code.size(), 8) << code.toStdString();
        for (const QChar c : code)
            EXPECT_TRUE(c >= u'0' && c <= u'9') << code.toStdString();
        // Every 8-digit value is below 26^6, so the letter form ends in two A letters.
        EXPECT_TRUE(tempPasswdToLetters(code).endsWith(QStringLiteral("AA")));
        codes.insert(code);
    }
    // The codes are random, so a few repeats among the 50 are let through; a constant or barely
    // changing code still fails.
    EXPECT_GT(codes.size(), 45);
}

TEST(LoginFlag, AnyValueButZeroIsHeld)
{
    EXPECT_FALSE(loginFlagHeld(0));
    // The 2 has its lowest bit clear, so a check of that bit alone would fail here.
    for (const int value : {1, 2, 3, 127, 255})
        EXPECT_TRUE(loginFlagHeld(quint8(value))) << value;
}

QByteArray scrambled(const char *text)
{
    // Scrambles into a field of full size that starts as zero bytes, as the reader under test
    // expects the whole field.
    QByteArray stored(pwdLoginSize, '\0');
    scramblePassword(reinterpret_cast<quint8 *>(stored.data()), text, pwdLoginSize);
    return stored;
}

// Fields of all 0x00 or all 0xFF bytes count as no password, and so does a scrambled empty text;
// the text "0" is a password like others.
TEST(StoredLoginPassword, TheRawBytesDecideWhetherThereIsOne)
{
    struct Case
    {
        const char *what;
        QByteArray stored;
        QString password;
    };
    const Case cases[] = {
        {"factory zero bytes", QByteArray(pwdLoginSize, '\0'), QString()},
        {"erased flash", QByteArray(pwdLoginSize, '\xFF'), QString()},
        {"scrambled empty text", scrambled(""), QString()},
        {"a password", scrambled("Geheim7"), QStringLiteral("Geheim7")},
        {"the password 0", scrambled("0"), QStringLiteral("0")},
        {"eleven characters", scrambled("abcdefghijk"), QStringLiteral("abcdefghijk")},
    };
    for (const Case &c : cases) {
        const QString got =
            storedLoginPassword(reinterpret_cast<const quint8 *>(c.stored.constData()), c.stored.size());
        EXPECT_EQ(got, c.password) << c.what;
        // QString compares a null string equal to an empty one, so nullness needs a check of its
        // own.
        EXPECT_EQ(got.isNull(), c.password.isNull()) << c.what;
    }
    // A null pointer must give an empty result even though the size passed with it is not zero.
    EXPECT_TRUE(storedLoginPassword(nullptr, pwdLoginSize).isEmpty());
}

} // namespace
