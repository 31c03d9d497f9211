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

// The look for a control character goes several bytes at a time: each one is found at
// every place in a long text, and what only resembles one (a tab, DEL's neighbours, the
// lead byte of other two-byte characters) passes unchanged wherever it stands.
TEST(OneLineLongText, EachControlIsFoundAtEveryPlace)
{
    const QByteArray plain(40, 'a');
    const struct
    {
        QByteArray control;
        QByteArray written;
    } controls[] = {{"\n", "\\n"}, {QByteArray(1, '\0'), "\\x00"}, {"\x1f", "\\x1f"},
                    {"\x7f", "\\x7f"}, {"\xc2\x80", "\\u0080"}, {"\xc2\x9f", "\\u009f"}};
    const QByteArray lookAlikes[] = {"\t", " ", "\x7e", "\x80", "\xc2\xa0", "\xc3\x80", "\xc2\xb0"};
    for (int at = 0; at <= plain.size(); ++at) {
        for (const auto &c : controls) {
            const QByteArray text = plain.left(at) + c.control + plain.mid(at);
            EXPECT_EQ(oneLine(text), plain.left(at) + c.written + plain.mid(at)) << "at " << at;
        }
        for (const QByteArray &alike : lookAlikes) {
            const QByteArray text = plain.left(at) + alike + plain.mid(at);
            EXPECT_EQ(oneLine(text), text) << "at " << at;
        }
    }
}

// A window's text layout breaks lines at the line and paragraph separators too.
TEST(OneLineText, AlsoTheSeparatorsAWindowBreaksAtAreEscaped)
{
    EXPECT_EQ(oneLineText(QStringLiteral("gr\u00fc\u00df (a\nb\u2028c\u2029d\u0085e\tf)")),
              QStringLiteral("gr\u00fc\u00df (a\\nb\\u2028c\\u2029d\\u0085e\tf)"));
    EXPECT_EQ(oneLineText(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(OneLineLog, ALogLineOfTextWithBreaksIsOneLine)
{
    const QString line = formatLogLine(QtCriticalMsg, "main_d", nullptr, QStringLiteral("held by (a\nFORGED\r\nline)"),
                                       QDateTime::currentDateTime());
    EXPECT_FALSE(line.contains(QLatin1Char('\n')));
    EXPECT_EQ(line.count(QLatin1Char('\r')), 1) << "only the line's own end";
    EXPECT_TRUE(line.endsWith(QStringLiteral("held by (a\\nFORGED\\r\\nline)\r"))) << line.toStdString();
}

} // namespace
