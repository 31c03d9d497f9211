// The I/O status window against the channel records that a simulated unit reports: shown
// in monitor mode, replaced by the window's values in simulation mode, in the records of
// an all-status reply and in the store's status area.
#include "desktop/simiostatus.h"
#include "settings/channelconversions.h"
#include "settings/typedsettings.h"
#include "tests/json/unitstore.h"
#include "tests/support/simunit/simunitstatusvalues.h"
#include "ui_simiostatus.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

constexpr int channels = int(KLCP_IO_CHANNELS);

// Key of field n in channel c's block: field 4 of channel 2 is 1204. Blocks lie 100 apart and the
// fields used run from 1 to 7, so channels do not overlap.
quint16 statusKey(int c, int n)
{
    return quint16(1000 + 100 * c + n);
}

// Fixture that feeds one window from either source: an array of records, or the status area read
// when updateIoStatus gets a null pointer. The helpers fill and read back both, so a test can
// compare them with what the window shows.
class SimIoStatusTest : public ::testing::Test
{
protected:
    // The window member is already constructed when this runs. Each channel starts as a digital
    // contact, so a test that needs another type has to set it itself.
    void SetUp() override
    {
        unit.open(5);
        for (int c = 0; c < channels; ++c)
            setIoType(c, IOTYPE_DIGITAL_CONTACT);
        DbStoreInit(0);
    }

    // A failed ASSERT in a void helper returns from the helper alone. The failure is recorded, but
    // the calling test carries on.
    static void setIoType(int c, int ioType)
    {
        ASSERT_TRUE(setUint8Setting(ioChannelKey(c, IOCH_IO_TYPE), ioType, IOTYPE_RELAY, false));
    }

    // The records of the simulated unit's n-th status answer.
    static void unitRecords(int n, IoChannelStatus *records)
    {
        for (int c = 0; c < channels; ++c)
            records[c] = simstatus::channel(n, c);
    }
    // The same values in the status area, as a key/value status reply leaves them.
    static void unitStatusArea(int n)
    {
        // The field numbers and widths must match statusAreaChannel: field 4 has 16 bits, field 5
        // has 32 and the rest have 8.
        for (int c = 0; c < channels; ++c) {
            const IoChannelStatus s = simstatus::channel(n, c);
            ASSERT_TRUE(rtsetSetUint8Setting(statusKey(c, 1), s.chNr, 255, false));
            ASSERT_TRUE(rtsetSetUint8Setting(statusKey(c, 2), s.mode, 255, false));
            ASSERT_TRUE(rtsetSetUint8Setting(statusKey(c, 3), s.status, 255, false));
            ASSERT_TRUE(rtsetSetUint16Setting(statusKey(c, 4), s.value, 65535, false));
            ASSERT_TRUE(rtsetSetUint32Setting(statusKey(c, 5), s.nrPulse, 0xFFFFFFFFu, false));
            ASSERT_TRUE(rtsetSetUint8Setting(statusKey(c, 6), s.upperStatus, 255, false));
            ASSERT_TRUE(rtsetSetUint8Setting(statusKey(c, 7), s.lowerStatus, 255, false));
        }
    }
    // Reads the seven fields back under the numbers unitStatusArea writes, so a test can see which
    // ones an update changed.
    static IoChannelStatus statusAreaChannel(int c)
    {
        IoChannelStatus s{};
        s.chNr = rtsetGetUint8SettingValue(statusKey(c, 1));
        s.mode = rtsetGetUint8SettingValue(statusKey(c, 2));
        s.status = rtsetGetUint8SettingValue(statusKey(c, 3));
        s.value = rtsetGetUint16SettingValue(statusKey(c, 4));
        s.nrPulse = rtsetGetUint32SettingValue(statusKey(c, 5));
        s.upperStatus = rtsetGetUint8SettingValue(statusKey(c, 6));
        s.lowerStatus = rtsetGetUint8SettingValue(statusKey(c, 7));
        return s;
    }

    // Widgets are found by object name plus row, so leValue and 3 give leValue3. findChild returns
    // null for an unknown name and the callers dereference the result, so a row must exist; the
    // check boxes are used for rows 0 to 3 only.
    QLineEdit *edit(const char *name, int c) { return window.findChild<QLineEdit *>(name + QString::number(c)); }
    QCheckBox *box(const char *name, int c) { return window.findChild<QCheckBox *>(name + QString::number(c)); }
    QString text(const char *name, int c) { return edit(name, c)->text(); }
    void simulate() { window.ui->ckbUseKLstatus->setChecked(false); }

    // Declared before the window, so the unit is constructed first and destroyed last and the
    // window does not outlive it.
    jsontest::UnitStore unit;
    SimIoStatus window;
};

TEST_F(SimIoStatusTest, StartsInMonitorModeAndTogglesItsIndicatorAtEveryUpdate)
{
    EXPECT_EQ(window.windowTitle().toStdString(), "Io Status Simulation");
    EXPECT_TRUE(window.ui->ckbUseKLstatus->isChecked());
    EXPECT_EQ(window.ui->lblRcvStatMon->text().toStdString(), "*");
    for (int c = 0; c < 4; ++c)
        EXPECT_FALSE(edit("leDeltaOhm", c)->isEnabled()) << c;

    IoChannelStatus records[channels];
    unitRecords(1, records);
    // The indicator starts at a star, so the first update must turn it into a dash and the fourth
    // brings the star back.
    const char *expected[] = {"-", "*", "-", "*"};
    for (int i = 0; i < 4; ++i) {
        // Odd passes hand over null, which shows that an update from the status area toggles the
        // indicator just as one from records does.
        window.updateIoStatus(i % 2 ? nullptr : records);
        EXPECT_EQ(window.ui->lblRcvStatMon->text().toStdString(), expected[i]) << i;
    }
}

TEST_F(SimIoStatusTest, MonitorModeShowsTheUnitsRecordsAndItsStatusArea)
{
    IoChannelStatus records[channels];
    unitRecords(3, records);
    // The two sources hold different answers, 3 in the records and 4 in the status area. Each pass
    // takes its expected values from the source it makes the window read.
    unitStatusArea(4);
    for (const bool fromRecords : {true, false}) {
        window.updateIoStatus(fromRecords ? records : nullptr);
        for (int c = 0; c < channels; ++c) {
            const IoChannelStatus s = fromRecords ? records[c] : simstatus::channel(4, c);
            // Modes 1, 3 and 5 show the pulse count, other modes the measured value.
            const bool pulses = s.mode == 1 || s.mode == 3 || s.mode == 5;
            EXPECT_EQ(text("leValue", c), QString::number(pulses ? s.nrPulse : s.value)) << c;
            // The status is shown in binary without leading zeros, so 5 reads "b: 101" and 0 reads
            // "b: 0".
            EXPECT_EQ(text("leStatus", c), "b: " + QString::number(s.status, 2)) << c;
            if (c < 4) {
                // The status box is checked for any nonzero status, while the threshold boxes take
                // bit 0 and bit 1. A status of 2 therefore checks the status box and the second
                // threshold box.
                EXPECT_EQ(box("ckbStatus", c)->isChecked(), s.status != 0) << c;
                EXPECT_EQ(box("ckbThr1Status", c)->isChecked(), bool(s.status & 1)) << c;
                EXPECT_EQ(box("ckbThr2Status", c)->isChecked(), bool(s.status & 2)) << c;
            }
        }
    }
}

TEST_F(SimIoStatusTest, MonitorRowsFollowModeStatusBitsAndThresholds)
{
    // The calculated thresholds are shown as active/idle pairs, so these four settings must appear
    // as 1200/1100 and 300/200 in row 1.
    ASSERT_TRUE(setUint16Setting(ioChannelKey(1, IOCH_CALC_THR_ACTIVE1), 1200, 65535, false));
    ASSERT_TRUE(setUint16Setting(ioChannelKey(1, IOCH_CALC_THR_IDLE1), 1100, 65535, false));
    ASSERT_TRUE(setUint16Setting(ioChannelKey(1, IOCH_CALC_THR_ACTIVE2), 300, 65535, false));
    ASSERT_TRUE(setUint16Setting(ioChannelKey(1, IOCH_CALC_THR_IDLE2), 200, 65535, true));
    IoChannelStatus records[channels]{};
    for (int c = 0; c < channels; ++c)
        records[c].chNr = quint8(c);
    // Value and pulse count differ in each of these rows, so the text shows which one was picked:
    // mode 3 gives 123456, mode 2 gives 7. The 70000 pulses of row 2 also exceed 16 bits and would
    // read 4464 if they were cut down.
    records[0] = {0, 3, 0, 7, 123456, 0, 0};
    records[1] = {1, 2, 2, 7, 123456, 0, 0};
    records[2] = {2, 5, 5, 9, 70000, 0, 0};
    window.updateIoStatus(records);

    EXPECT_EQ(text("leValue", 0).toStdString(), "123456");
    EXPECT_EQ(text("leValue", 1).toStdString(), "7");
    EXPECT_EQ(text("leValue", 2).toStdString(), "70000");
    EXPECT_EQ(text("leStatus", 0).toStdString(), "b: 0");
    EXPECT_EQ(text("leStatus", 1).toStdString(), "b: 10");
    EXPECT_EQ(text("leStatus", 2).toStdString(), "b: 101");
    EXPECT_TRUE(box("ckbStatus", 1)->isChecked());
    EXPECT_FALSE(box("ckbThr1Status", 1)->isChecked());
    EXPECT_TRUE(box("ckbThr2Status", 1)->isChecked());
    EXPECT_EQ(text("leThr1Calc", 1).toStdString(), "1200/1100");
    EXPECT_EQ(text("leThr2Calc", 1).toStdString(), "300/200");
}

// Channels 0, 2 and 5 all get the third wire type, yet row 0 must still show its value and status;
// only rows 2 and 5 are expected to be blank.
TEST_F(SimIoStatusTest, ThirdWireChannelsLeaveTheirRowEmptyFromRowTwoOn)
{
    setIoType(0, IOTYPE_PT100_THIRD_WIRE);
    setIoType(2, IOTYPE_PT100_THIRD_WIRE);
    setIoType(5, IOTYPE_PT100_THIRD_WIRE);
    DbStoreInit(0);
    IoChannelStatus records[channels];
    unitRecords(1, records);
    // Status 3 would normally check the status box and both threshold boxes, so finding them
    // unchecked proves that the channel type overrides the record.
    records[2].status = 3;
    // Old content is planted in the row because an empty field would otherwise pass even if the
    // update merely skipped the row instead of clearing it.
    edit("leThr1Calc", 2)->setText("stale");
    box("ckbThr1Status", 2)->setChecked(true);
    window.updateIoStatus(records);

    EXPECT_FALSE(text("leValue", 0).isEmpty());
    EXPECT_FALSE(text("leStatus", 0).isEmpty());
    for (const int c : {2, 5}) {
        EXPECT_TRUE(text("leValue", c).isEmpty()) << c;
        EXPECT_TRUE(text("leStatus", c).isEmpty()) << c;
    }
    EXPECT_FALSE(box("ckbStatus", 2)->isChecked());
    EXPECT_FALSE(box("ckbThr1Status", 2)->isChecked());
    EXPECT_TRUE(text("leThr1Calc", 2).isEmpty());
    EXPECT_TRUE(text("leDeltaT", 2).isEmpty());
}

// In simulation mode updateIoStatus writes into the caller's array, replacing value and status and
// leaving the other fields alone.
TEST_F(SimIoStatusTest, SimulationPutsTheTypedValuesIntoTheUnitsRecords)
{
    simulate();
    struct Case
    {
        const char *typed;
        quint16 value;
    };
    // Empty and non-numeric text count as 0. A number above 65535 keeps its low 16 bits, so 70000
    // becomes 70000 - 65536 = 4464, while 65535 still fits.
    const Case cases[] = {{"250", 250}, {"", 0}, {"abc", 0}, {"70000", quint16(70000 & 0xFFFF)}, {"65535", 65535}};
    for (const Case &c : cases) {
        IoChannelStatus records[channels];
        unitRecords(7, records);
        // Copied before the update, which overwrites the records in place. The second entry is
        // channel 6, not channel 1.
        const IoChannelStatus reported[2] = {records[1], records[6]};
        // Each row gets its own number, so a value written to the wrong channel would show. Row 1
        // then gets the text of the case.
        for (int ch = 0; ch < channels; ++ch)
            edit("leValue", ch)->setText(QString::number(ch));
        edit("leValue", 1)->setText(c.typed);
        // The same window serves all cases, so the boxes are cleared to give each case the same
        // start.
        for (int ch = 0; ch < 4; ++ch) {
            box("ckbStatus", ch)->setChecked(false);
            box("ckbThr1Status", ch)->setChecked(false);
            box("ckbThr2Status", ch)->setChecked(false);
        }
        // The boxes combine into the status: the second threshold alone gives 2 in row 1, the
        // status box alone gives 1 in row 3, both thresholds give 3 in row 0, and row 2 with none
        // gives 0.
        box("ckbThr2Status", 1)->setChecked(true);
        box("ckbStatus", 3)->setChecked(true);
        box("ckbThr1Status", 0)->setChecked(true);
        box("ckbThr2Status", 0)->setChecked(true);

        window.updateIoStatus(records);

        EXPECT_EQ(records[1].value, c.value) << c.typed;
        EXPECT_EQ(records[1].status, 2) << c.typed;
        EXPECT_EQ(records[0].status, 3);
        EXPECT_EQ(records[3].status, 1);
        EXPECT_EQ(records[2].status, 0);
        // What the window does not simulate stays as the unit reported it.
        EXPECT_EQ(records[1].chNr, reported[0].chNr);
        EXPECT_EQ(records[1].mode, reported[0].mode);
        EXPECT_EQ(records[1].nrPulse, reported[0].nrPulse);
        EXPECT_EQ(records[1].upperStatus, reported[0].upperStatus);
        EXPECT_EQ(records[1].lowerStatus, reported[0].lowerStatus);
        // Channels 4 to 7 have no status boxes: never a status bit.
        for (int ch = 4; ch < channels; ++ch) {
            EXPECT_EQ(records[ch].status, 0) << ch;
            EXPECT_EQ(records[ch].value, ch) << ch;
        }
        EXPECT_EQ(records[6].nrPulse, reported[1].nrPulse);
    }
}

// With a null pointer the simulated values go to the status area instead, again touching only
// value and status. Row 2 has its first threshold box checked and so expects status 1, the others
// 0.
TEST_F(SimIoStatusTest, SimulationWithoutRecordsPutsTheTypedValuesIntoTheStatusArea)
{
    unitStatusArea(2);
    simulate();
    for (int c = 0; c < channels; ++c)
        edit("leValue", c)->setText(QString::number(500 + c));
    box("ckbThr1Status", 2)->setChecked(true);

    window.updateIoStatus(nullptr);

    for (int c = 0; c < channels; ++c) {
        const IoChannelStatus reported = simstatus::channel(2, c);
        const IoChannelStatus now = statusAreaChannel(c);
        EXPECT_EQ(now.value, 500 + c) << c;
        EXPECT_EQ(now.status, c == 2 ? 1 : 0) << c;
        EXPECT_EQ(now.chNr, reported.chNr) << c;
        EXPECT_EQ(now.mode, reported.mode) << c;
        EXPECT_EQ(now.nrPulse, reported.nrPulse) << c;
        EXPECT_EQ(now.upperStatus, reported.upperStatus) << c;
        EXPECT_EQ(now.lowerStatus, reported.lowerStatus) << c;
    }
    // Back in monitor mode the window shows what the status area now holds.
    window.ui->ckbUseKLstatus->setChecked(true);
    // The 1 expected in row 2 is the bit that the simulated update stored, so this reads back the
    // window's own output.
    window.updateIoStatus(nullptr);
    EXPECT_EQ(text("leStatus", 2).toStdString(), "b: 1");
}

// The typed value is about 10779, since a PT100 has roughly 107.79 ohm at 20 degrees and the int
// cast drops the rest. The resistance step for the temperature delta is worked out around that
// point.
TEST_F(SimIoStatusTest, DeltaColumnsFollowTheTypedValueOfAPt100Channel)
{
    setIoType(1, IOTYPE_PT100_2WIRE);
    ASSERT_TRUE(setInt32Setting(ioChannelKey(1, IOCH_DELTA_T), 1000, INT32_MAX, true));
    simulate();
    // 20 degrees Celsius as hundredths of an ohm; one degree more is about 0.39 ohm.
    edit("leValue", 1)->setText(QString::number(int(pt100CelsiusToResistance(20.0) * 100)));
    IoChannelStatus records[channels];
    unitRecords(1, records);
    window.updateIoStatus(records);

    EXPECT_EQ(text("leDeltaT", 1).toStdString(), "1");
    const int delta = text("leDeltaOhm", 1).toInt();
    // One degree is about 39 hundredths of an ohm here; the range allows two either way for
    // rounding.
    EXPECT_GE(delta, 37);
    EXPECT_LE(delta, 41);
}

} // namespace
