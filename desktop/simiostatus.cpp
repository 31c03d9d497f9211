/*
 * Fills or reads one row of widgets per I/O channel each time a channel status arrives. The status
 * comes either from records the caller owns, changed in place, or from the runtime status area,
 * which is loaded into a scratch record and written back after simulation. A row index picks the
 * widgets, while the channel number inside the record picks the settings for types, thresholds and
 * deltas. Those settings are only read here.
 */
#include "desktop/simiostatus.h"

#include "settings/channelconversions.h"
#include "settings/hwcapabilities.h"
#include "settings/typedsettings.h"
#include "ui_simiostatus.h"

namespace {

// Status keys of channel c: 1000 + 100c + n.
enum StatusKeyOffset { ST_CH_NR = 1, ST_MODE = 2, ST_STATUS = 3, ST_VALUE = 4, ST_NR_PULSE = 5, ST_UPPER = 6, ST_LOWER = 7 };

// The offsets stay below 100, so the key ranges of two channels never overlap: the value of
// channel 3 is 1000 + 300 + 4 = 1304.
quint16 statusKey(int ch, int offset)
{
    return quint16(1000 + 100 * ch + offset);
}

bool isChannel(int ch)
{
    return ch >= 0 && ch < int(KLCP_IO_CHANNELS);
}

// The channel's ioType; a number that is no channel has none (its keys would be another
// group's).
int ioTypeOf(int ch)
{
    return isChannel(ch) ? getUint8SettingValue(ioChannelKey(ch, IOCH_IO_TYPE)) : int(IOTYPE_NONE);
}

// A 3-wire PT100 input takes its settings from its partner channel.
int settingsChannel(int ch)
{
    if (ioTypeOf(ch) == IOTYPE_PT100_3WIRE) {
        const int partner = pairedChannel(ch);
        // Without a valid partner the channel falls back to its own settings, so a caller still
        // has to check the result with isChannel.
        if (isChannel(partner))
            return partner;
    }
    return ch;
}

// In these modes the row shows the pulse counter instead of the measured value.
bool isPulseMode(quint8 mode)
{
    return mode == 1 || mode == 3 || mode == 5;
}

} // namespace

SimIoStatus::SimIoStatus(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::SimIoStatus)
{
    ui->setupUi(this);
    for (int c = 0; c < int(KLCP_IO_CHANNELS); ++c) {
        Row &row = rows[c];
        // Widgets are found by object name plus channel number, "leValue3" for example, so setupUi
        // must have run and the names in the form must keep this pattern. A name that is not found
        // leaves a null pointer in the row.
        const auto edit = [this, c](const char *name) {
            return findChild<QLineEdit *>(QLatin1String(name) + QString::number(c));
        };
        const auto box = [this, c](const char *name) {
            return findChild<QCheckBox *>(QLatin1String(name) + QString::number(c));
        };
        row.value = edit("leValue");
        row.status = edit("leStatus");
        row.statusBox = box("ckbStatus");
        row.thr1Box = box("ckbThr1Status");
        row.thr2Box = box("ckbThr2Status");
        row.thr1Calc = edit("leThr1Calc");
        row.thr2Calc = edit("leThr2Calc");
        row.deltaOhm = edit("leDeltaOhm");
        row.deltaT = edit("leDeltaT");
        if (row.deltaOhm)
            row.deltaOhm->setEnabled(false);
    }
    // Starting in monitor mode means that no typed value replaces the unit's status until the user
    // clears this box.
    ui->ckbUseKLstatus->setChecked(true);
}

SimIoStatus::~SimIoStatus()
{
    delete ui;
}

bool SimIoStatus::monitorMode() const
{
    return ui->ckbUseKLstatus->isChecked();
}

void SimIoStatus::updateIoStatus(IoChannelStatus *records)
{
    ui->lblRcvStatMon->setText(ui->lblRcvStatMon->text() == QLatin1String("*") ? QStringLiteral("-")
                                                                                 : QStringLiteral("*"));
    // Read once, so that all channels of one update are handled in the same mode.
    const bool monitor = monitorMode();
    for (int c = 0; c < int(KLCP_IO_CHANNELS); ++c) {
        if (records) {
            if (monitor)
                showChannelRow(c, records[c]);
            else
                readChannelRow(c, records[c]);
            continue;
        }
        // The record is loaded in simulation mode too: readChannelRow replaces only value and
        // status, and its delta calculation needs the channel number.
        IoChannelStatus scratch{};
        loadChannelStatus(c, scratch);
        if (monitor) {
            showChannelRow(c, scratch);
        } else {
            readChannelRow(c, scratch);
            storeChannelStatus(c, scratch);
        }
    }
}

void SimIoStatus::loadChannelStatus(int ch, IoChannelStatus &record) const
{
    // The number comes from the status area, not from ch, and every later settings lookup for this
    // record follows it.
    record.chNr = rtsetGetUint8SettingValue(statusKey(ch, ST_CH_NR));
    record.mode = rtsetGetUint8SettingValue(statusKey(ch, ST_MODE));
    record.status = rtsetGetUint8SettingValue(statusKey(ch, ST_STATUS));
    record.value = rtsetGetUint16SettingValue(statusKey(ch, ST_VALUE));
    record.nrPulse = rtsetGetUint32SettingValue(statusKey(ch, ST_NR_PULSE));
    record.upperStatus = rtsetGetUint8SettingValue(statusKey(ch, ST_UPPER));
    record.lowerStatus = rtsetGetUint8SettingValue(statusKey(ch, ST_LOWER));
}

// Only what the window simulates goes back: the value and the status bits.
void SimIoStatus::storeChannelStatus(int ch, const IoChannelStatus &record) const
{
    rtsetSetUint16Setting(statusKey(ch, ST_VALUE), record.value, 0xFFFF, false);
    rtsetSetUint8Setting(statusKey(ch, ST_STATUS), record.status, 0xFF, false);
}

void SimIoStatus::showChannelRow(int row, const IoChannelStatus &record)
{
    Row &widgets = rows[row];
    if (row >= 2 && ioTypeOf(record.chNr) == IOTYPE_PT100_THIRD_WIRE) {
        // The third wire's values went to its partner channel.
        widgets.value->clear();
        widgets.status->clear();
        // The status box stands for the whole group of optional widgets: when it exists, the
        // others are used without a check of their own.
        if (widgets.statusBox) {
            widgets.statusBox->setChecked(false);
            widgets.thr1Box->setChecked(false);
            widgets.thr2Box->setChecked(false);
            widgets.thr1Calc->clear();
            widgets.thr2Calc->clear();
            widgets.deltaOhm->clear();
            widgets.deltaT->clear();
        }
        return;
    }
    widgets.value->setText(QString::number(isPulseMode(record.mode) ? record.nrPulse : record.value));
    widgets.status->setText(QStringLiteral("b: %1").arg(uint(record.status), 0, 2));
    if (!widgets.statusBox)
        return;
    // Any set bit ticks this box, while the threshold boxes follow bits 0 and 1. Status 2, shown
    // as "b: 10", ticks this box and the second threshold only.
    widgets.statusBox->setChecked(record.status != 0);
    widgets.thr1Box->setChecked(record.status & 0x01);
    widgets.thr2Box->setChecked(record.status & 0x02);
    showDeltas(row, record);
    widgets.thr1Calc->setText(thresholdPairText(record.chNr, 1));
    widgets.thr2Calc->setText(thresholdPairText(record.chNr, 2));
}

void SimIoStatus::readChannelRow(int row, IoChannelStatus &record)
{
    Row &widgets = rows[row];
    // Text that is no number reads as 0; a larger number keeps its low 16 bits, as the
    // unit's 16-bit value would.
    record.value = quint16(widgets.value->text().toULongLong(nullptr, 10));
    // The status is rebuilt from the boxes alone, so bits above the lowest two are dropped, and a
    // row without boxes always yields 0.
    record.status = 0;
    if (!widgets.statusBox)
        return;
    // Either box sets bit 0; together with the second threshold box the status becomes 3.
    if (widgets.statusBox->isChecked() || widgets.thr1Box->isChecked())
        record.status |= 0x01;
    if (widgets.thr2Box->isChecked())
        record.status |= 0x02;
    // Runs after the value is parsed, so the deltas belong to the typed value.
    showDeltas(row, record);
}

void SimIoStatus::showDeltas(int row, const IoChannelStatus &record)
{
    QString deltaText;
    const qint16 delta = deltaOhm(record, deltaText);
    rows[row].deltaOhm->setText(QString::number(delta));
    rows[row].deltaT->setText(deltaText);
}

// Turns the raw value into text, then converts that text back twice, without and with the
// channel's deltaT, and returns the difference.
qint16 SimIoStatus::deltaOhm(const IoChannelStatus &record, QString &deltaText)
{
    const int ch = settingsChannel(record.chNr);
    const QString text = formatChannelValue(record.value, ch);
    // The base comes from the formatted text rather than from record.value, so any rounding in the
    // text affects both conversions alike and does not show up as a delta.
    const int base = temperatureTextToRaw(text, QString());
    const qint32 deltaT = isChannel(ch) ? getInt32SettingValue(ioChannelKey(ch, IOCH_DELTA_T)) : 0;
    deltaText = formatMilliValue(deltaT, 0);
    const int shifted = temperatureTextToRaw(text, deltaText);
    // The difference wraps to 16 bits and is then read as signed: 990 - 1000 becomes 65526 and
    // comes out as -10.
    return qint16(quint16(shifted - base));
}

QString SimIoStatus::thresholdPairText(int chNr, int threshold)
{
    const int ch = settingsChannel(chNr);
    // Checked before any key is built, since a number outside the channels would address settings
    // of another group.
    if (!isChannel(ch))
        return QStringLiteral("0/0");
    // Any threshold other than 1 selects the second pair. The text puts the active limit before
    // the idle one.
    const int active = threshold == 1 ? IOCH_CALC_THR_ACTIVE1 : IOCH_CALC_THR_ACTIVE2;
    const int idle = threshold == 1 ? IOCH_CALC_THR_IDLE1 : IOCH_CALC_THR_IDLE2;
    return QStringLiteral("%1/%2")
        .arg(getUint16SettingValue(ioChannelKey(ch, active)))
        .arg(getUint16SettingValue(ioChannelKey(ch, idle)));
}
