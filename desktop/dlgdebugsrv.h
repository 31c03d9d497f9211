#pragma once
// The debug-server dialog: the UDP port on which the debug server is to listen, the debug
// levels of eleven firmware modules of the unit, and one of three actions on the unit:
// point its debug output at this PC and start the server, stop its debug output, or only
// send what is staged. It is shown without blocking while a unit is being edited; its
// OK hands the start to the main window.
#include <QDialog>
#include <QString>

class TarnMainWindow;

namespace Ui {
class DlgDebugSrv;
}

class DlgDebugSrv : public QDialog
{
    Q_OBJECT

public:
    explicit DlgDebugSrv(QWidget *parent = nullptr);
    ~DlgDebugSrv() override;

    // The port shown: 0 when the text is no port from 1 to 65535 (never cut to 16 bits).
    void setListenPort(quint16 port);
    quint16 listenPort() const;
    QString listenPortText() const;
    void setStartServerChecked(bool checked);
    bool isStartServerChecked() const;
    void setStopKlDbgClientChecked(bool checked);
    bool isStopKlDbgClientChecked() const;
    void setResetKlChecked(bool checked);
    bool isResetKlChecked() const;

    // Opens the dialog for the unit being edited: the stored port as it is stored, no
    // action ticked, the level boxes as the user left them; not modal.
    void showForUnit();

    Ui::DlgDebugSrv *ui = nullptr;
    TarnMainWindow *const mainWnd; // null when the parent is no main window

public slots:
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();
    // Every tick proposes the next port and stores it at once.
    void cbStartServerChanged(int state);

private:
    void say(const QString &text);
};
