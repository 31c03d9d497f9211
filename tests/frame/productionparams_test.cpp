// The production parameter file.
#include "frame/productionparams.h"
#include "tests/support/programtest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes small key=value files and checks what ProductionParams::read makes of them: how many keys
// it counts, which fields it fills and whether production mode comes on. Most tests start from
// this eight-key text, save it or an edited copy through the fixture's writeFile and read it back
// by path. The edits are exact byte replacements: if a line changes here, the tests that search
// for it must change too, or their edit does nothing.
const QByteArray eightKeys = "prod_mac_address=02:00:11:ff:d0:0a\n"
                             "prod_serial=KL1540002\n"
                             "prod_hwtype=KLR7500Q\n"
                             "prod_vlktype=4200\n"
                             "prod_hwrevision=1\n"
                             "prod_hwmodification=0\n"
                             "prod_special=\n"
                             "prod_custom_settings=custom.kls\n";

class ProductionParamsTest : public ProgramTest
{
protected:
    QString writeFile(const QByteArray &content)
    {
        // The counter gives every call a new name, prod1.ini, then prod2.ini, so a test can write
        // several files without one overwriting another.
        const QString path = dir.path() + QStringLiteral("/prod%1.ini").arg(++fileCount);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        // The QFile goes out of scope here, which flushes and closes it before the caller reads
        // the path.
        return path;
    }

    QTemporaryDir dir;
    int fileCount = 0;
};

TEST_F(ProductionParamsTest, EightKeysFillTheParameters)
{
    // Starting at -1, a value no count can have, shows that read really sets it.
    int found = -1;
    const ProductionParams p = ProductionParams::read(writeFile(eightKeys), &found);
    EXPECT_EQ(found, 8);
    EXPECT_EQ(p.macAddress, "02:00:11:ff:d0:0a");
    EXPECT_EQ(p.serial, "KL1540002");
    EXPECT_EQ(p.hwtype, "KLR7500Q");
    EXPECT_EQ(p.vlktype, "4200");
    EXPECT_EQ(p.hwrevision, "1");
    EXPECT_EQ(p.hwmodification, "0");
    EXPECT_EQ(p.special, "");
    EXPECT_EQ(p.customSettings, "custom.kls");
    EXPECT_TRUE(p.enablesProductionMode());
}

TEST_F(ProductionParamsTest, OtherKeyCountsFillNothing)
{
    QByteArray seven = eightKeys;
    seven.replace("prod_special=\n", "");
    const QByteArray nine = eightKeys + "extra=1\n";
    // One key too few, one too many and an empty file: the count must be exactly 8, so nine keys
    // are refused although all eight known ones are there.
    for (const auto &entry : {std::make_pair(seven, 7), std::make_pair(nine, 9), std::make_pair(QByteArray(), 0)}) {
        int found = -1;
        const ProductionParams p = ProductionParams::read(writeFile(entry.first), &found);
        EXPECT_EQ(found, entry.second);
        EXPECT_TRUE(p.serial.isEmpty());
        EXPECT_FALSE(p.enablesProductionMode());
    }
    int found = -1;
    ProductionParams::read(dir.path() + "/missing.ini", &found);
    // A file that cannot be opened counts as 0 keys; found does not keep its -1.
    EXPECT_EQ(found, 0);
}

TEST_F(ProductionParamsTest, EmptyOrMisnamedRequiredValueLeavesProductionModeOff)
{
    for (const QByteArray &from : {QByteArray("prod_hwtype=KLR7500Q"), QByteArray("prod_serial=KL1540002"),
                                   QByteArray("prod_mac_address=02:00:11:ff:d0:0a")}) {
        QByteArray emptied = eightKeys;
        // Cuts the line after its equals sign, so "prod_serial=KL1540002" becomes "prod_serial="
        // and the file still has eight keys.
        emptied.replace(from, from.left(from.indexOf('=') + 1));
        EXPECT_FALSE(ProductionParams::read(writeFile(emptied), nullptr).enablesProductionMode()) << from.constData();

        QByteArray misnamed = eightKeys;
        // "xprod_serial=KL1540002" still counts as a key, so found stays 8 and only the missing
        // required value keeps production mode off.
        misnamed.replace(from, "x" + from);
        int found = 0;
        EXPECT_FALSE(ProductionParams::read(writeFile(misnamed), &found).enablesProductionMode());
        EXPECT_EQ(found, 8);
    }
}

TEST_F(ProductionParamsTest, ValueWithCommasIsKeptWhole)
{
    QByteArray content = eightKeys;
    // QSettings would split such an ini value into a list at its commas; the text has to come back
    // as one string.
    content.replace("prod_custom_settings=custom.kls", "prod_custom_settings=a,b,c");
    EXPECT_EQ(ProductionParams::read(writeFile(content), nullptr).customSettings, "a,b,c");
}

TEST_F(ProductionParamsTest, WarningTextReportsTheCount)
{
    const QString text = ProductionParams::wrongKeyCountText(7);
    const QString indent(24, ' ');
    EXPECT_TRUE(text.startsWith("Onvoldoende productie instellingen in *.ini bestand. zie voorbeeld:\n\n" + indent
                                + "Needed #settings=8 #found=7\n\n"));
    EXPECT_TRUE(text.contains("\n" + indent + "prod_hwtype=KLR7500Q \n"));
    EXPECT_TRUE(text.endsWith(indent + "prod_custom_settings=\n"));
    EXPECT_EQ(ProductionParams::wrongKeyCountTitle(), "Tarn productie fout!");
}

} // namespace
