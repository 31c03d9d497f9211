// Every message is one line: control characters of outside text are written as escapes, and
// a message formed as the log forms it stays one line whatever its text holds.
#include "frame/logfile.h"
#include "frame/oneline.h"

#include <gtest/gtest.h>

namespace {

struct OneLineCase
{
    const char *name;
    QByteArray text;
    QByteArray written;
};

class OneLineCases : public ::testing::TestWithParam<OneLineCase>
{
};

TEST_P(OneLineCases, ControlCharactersAreEscaped)
{
    EXPECT_EQ(oneLine(GetParam().text), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, OneLineCases,
    ::testing::Values(OneLineCase{"Plain", "process 12 (Tarn) of user root", "process 12 (Tarn) of user root"},
                      OneLineCase{"LineFeed", "a\nFORGED", "a\\nFORGED"},
                      OneLineCase{"CarriageReturn", "a\rFORGED", "a\\rFORGED"},
                      OneLineCase{"TabStays", "a\tb", "a\tb"},
                      OneLineCase{"EscapeAndNul", QByteArray("\x1b[2J\0x", 6), "\\x1b[2J\\x00x"},
                      OneLineCase{"Delete", "a\x7f", "a\\x7f"},
                      OneLineCase{"C1Control", "a\xc2\x85" "b\xc2\x9b", "a\\u0085b\\u009b"},
                      OneLineCase{"OtherUtf8Stays", "gr\xc3\xbc\xc3\x9f", "gr\xc3\xbc\xc3\x9f"},
                      OneLineCase{"CutSequenceAtEnd", "a\xc2", "a\xc2"}),
    [](const ::testing::TestParamInfo<OneLineCase> &info) { return info.param.name; });

TEST(OneLineLog, ALogLineOfTextWithBreaksIsOneLine)
{
    const QString line = formatLogLine(QtCriticalMsg, "main_d", nullptr, QStringLiteral("held by (a\nFORGED\r\nline)"),
                                       QDateTime::currentDateTime());
    EXPECT_FALSE(line.contains(QLatin1Char('\n')));
    EXPECT_EQ(line.count(QLatin1Char('\r')), 1) << "only the line's own end";
    EXPECT_TRUE(line.endsWith(QStringLiteral("held by (a\\nFORGED\\r\\nline)\r"))) << line.toStdString();
}

} // namespace
