#pragma once
// The I/O status window, for service work on a unit's eight channels. The editing state
// feeds it with every channel status it receives: the records of an all-status reply, or
// none when the reply went into the store's status area. In monitor mode ("Use status
// data from KL" ticked) it shows the unit's status; in simulation mode it reads its rows
// back and puts the typed values and ticked status bits in place of the unit's, in the
// records or in the status area, so everything downstream sees the simulated channels.
#include "protocol/klcpstatusrecords.h"

#include <QMainWindow>
#include <QString>

class QCheckBox;
class QLineEdit;

namespace Ui {
class SimIoStatus;
}

class SimIoStatus : public QMainWindow
{
    Q_OBJECT

public:
    explicit SimIoStatus(QWidget *parent = nullptr);
    ~SimIoStatus() override;

    // records: the editing state's eight channel records in channel order, or null for the
    // status area. Toggles the receive indicator, then shows or simulates.
    void updateIoStatus(IoChannelStatus *records);

    Ui::SimIoStatus *ui = nullptr;

private:
    // The widgets of one row; the check boxes and the threshold and delta fields exist
    // only for channels 0 to 3.
    struct Row
    {
        QLineEdit *value = nullptr;
        QLineEdit *status = nullptr;
        QCheckBox *statusBox = nullptr;
        QCheckBox *thr1Box = nullptr;
        QCheckBox *thr2Box = nullptr;
        QLineEdit *thr1Calc = nullptr;
        QLineEdit *thr2Calc = nullptr;
        QLineEdit *deltaOhm = nullptr;
        QLineEdit *deltaT = nullptr;
    };

    bool monitorMode() const;
    void loadChannelStatus(int ch, IoChannelStatus &record) const;
    void storeChannelStatus(int ch, const IoChannelStatus &record) const;
    void showChannelRow(int row, const IoChannelStatus &record);
    void readChannelRow(int row, IoChannelStatus &record);
    void showDeltas(int row, const IoChannelStatus &record);
    // The change of the raw value that the channel's deltaT stands for, and deltaT as text.
    static qint16 deltaOhm(const IoChannelStatus &record, QString &deltaText);
    static QString thresholdPairText(int chNr, int threshold);

    Row rows[KLCP_IO_CHANNELS];
};
