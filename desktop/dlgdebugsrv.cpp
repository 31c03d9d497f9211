/*
 * Lets the user choose the debug server's UDP port and the modules' debug levels, and puts both
 * into the settings. showForUnit() opens the dialog with the stored port and clears the action
 * boxes; ticking the start box runs cbStartServerChanged(), which proposes a port and stores it
 * before OK is pressed. OK writes the levels first and then hands over to the main window, or
 * stores the port itself when there is none. Port text is turned into a number by portFromText(),
 * and a failed store is told to the user through say().
 */
#include "desktop/dlgdebugsrv.h"

#include "desktop/messagebox.h"
#include "desktop/tarnmainwindow.h"
#include "frame/storedchoice.h"
#include "frame/tarnconstants.h"
#include "settings/settingtexts.h"
#include "settings/typedsettings.h"
#include "store/dbstore.h"
#include "ui_dlgdebugsrv.h"

#include <QCheckBox>
#include <QSettings>

namespace {

// A decimal port from 1 to 65535; anything else is refused, a larger number is not cut.
bool portFromText(const QString &text, quint16 *port)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok, 10);
    // The range is checked on the wide number, before the cast: 70000 parses well but would become
    // 4464 in 16 bits. On refusal *port is left as it was.
    if (!ok || value == 0 || value > 65535)
        return false;
    *port = quint16(value);
    return true;
}

} // namespace

DlgDebugSrv::DlgDebugSrv(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DlgDebugSrv)
    , mainWnd(qobject_cast<TarnMainWindow *>(parent))
{
    ui->setupUi(this);
    // stateChanged also fires when code changes the box, so setStartServerChecked(true) on a clear
    // box proposes and stores a port just as a click does.
    connect(ui->cbStartServer, &QCheckBox::stateChanged, this, &DlgDebugSrv::cbStartServerChanged);
}

DlgDebugSrv::~DlgDebugSrv()
{
    delete ui;
}

void DlgDebugSrv::setListenPort(quint16 port)
{
    ui->lePort->setText(QString::number(port));
}

quint16 DlgDebugSrv::listenPort() const
{
    quint16 port = 0;
    return portFromText(ui->lePort->text(), &port) ? port : 0;
}

QString DlgDebugSrv::listenPortText() const
{
    return ui->lePort->text();
}

void DlgDebugSrv::setStartServerChecked(bool checked)
{
    ui->cbStartServer->setChecked(checked);
}

bool DlgDebugSrv::isStartServerChecked() const
{
    return ui->cbStartServer->isChecked();
}

void DlgDebugSrv::setStopKlDbgClientChecked(bool checked)
{
    ui->cbStopKlDbgClient->setChecked(checked);
}

bool DlgDebugSrv::isStopKlDbgClientChecked() const
{
    return ui->cbStopKlDbgClient->isChecked();
}

void DlgDebugSrv::setResetKlChecked(bool checked)
{
    ui->cbResetKl->setChecked(checked);
}

bool DlgDebugSrv::isResetKlChecked() const
{
    return ui->cbResetKl->isChecked();
}

void DlgDebugSrv::showForUnit()
{
    // Shown as stored, so a stored value that is no port is seen, and refused at OK.
    ui->lePort->setText(QSettings().value(SetDbgUdpListenPort, 0).toString());
    // If the box was ticked, this runs cbStartServerChanged() too, which returns at once for a
    // cleared box; the port just shown therefore stays.
    setStartServerChecked(false);
    setStopKlDbgClientChecked(false);
    setResetKlChecked(false);
    setModal(false);
    show();
}

void DlgDebugSrv::say(const QString &text)
{
    TarnMessageBox::show({TarnMessageBox::Kind::Warning, this, windowTitle(), text, QMessageBox::Ok});
}

void DlgDebugSrv::cbStartServerChanged(int state)
{
    if (state != Qt::Checked)
        return;
    QSettings settings;
    const QString stored = settings.value(SetDbgUdpListenPort, 0).toString();
    bool ok = false;
    const uint current = stored.trimmed().toUInt(&ok, 10);
    // 65535 is refused here because its successor does not fit a port. A missing setting reads as
    // 0 and passes, so the first proposal is 1; a stored 5000 gives 5001.
    if (!ok || current >= 65535) {
        // The next port would have to be cut to 16 bits: nothing is proposed.
        say(tr("The stored UDP listen port \"%1\" has no next port; type a port from 1 to 65535.").arg(stored));
        return;
    }
    const quint16 next = quint16(current + 1);
    setListenPort(next);
    // The field already shows the new port at this point, so when the store fails the proposal
    // stays visible and the message tells why it was not kept. An empty reason means that it was
    // stored.
    const QString why = StoredChoice::store(SetDbgUdpListenPort, next);
    if (!why.isEmpty()) {
        const QString text = StoredChoice::notKeptText(tr("The UDP listen port %1").arg(next), why);
        qCWarning(main_d).noquote() << "DlgDebugSrv::cbStartServerChanged():" << text;
        say(text);
    }
}

// Qt's setupUi() connects this slot by its name, so renaming it or the button box cuts the
// connection without a compile error.
void DlgDebugSrv::on_buttonBox_accepted()
{
    struct Level
    {
        QCheckBox *box;
        quint16 key;
    };
    const Level levels[] = {{ui->cbBridge, 1023},  {ui->cbCommMgr, 1025}, {ui->cbDbs, 1022},   {ui->cbEth, 1020},
                            {ui->cbGsm, 1021},     {ui->cbHayes, 1024},   {ui->cbHttp, 1019},  {ui->cbMqtt, 1026},
                            {ui->cbProtocol, 1016}, {ui->cbRepMgr, 1018}, {ui->cbStatMgr, 1017}};
    const quint8 verbose = dbgLvlFromStr(QStringLiteral("verbose"));
    const quint8 info = dbgLvlFromStr(QStringLiteral("info"));
    // Each level is written whether its box is ticked or not: a clear box sets the module back to
    // info instead of leaving an earlier verbose in place.
    for (const Level &level : levels)
        setUint8Setting(level.key, level.box->isChecked() ? verbose : info, 255, false);
    DbStoreInit(0);

    // The start stores the port, confirmed, and refuses one that is no port with its reason;
    // without it the port is stored here the same way.
    quint16 port = 0;
    if (mainWnd) {
        mainWnd->startDebugServer();
    } else if (portFromText(listenPortText(), &port)) {
        const QString why = StoredChoice::store(SetDbgUdpListenPort, port);
        if (!why.isEmpty()) {
            const QString text = StoredChoice::notKeptText(tr("The UDP listen port %1").arg(port), why);
            qCWarning(main_d).noquote() << "DlgDebugSrv::on_buttonBox_accepted():" << text;
            say(text);
        }
    }
    // The dialog is only hidden, because showForUnit() shows the same object again. The group of
    // level boxes is marked visible on OK and on Cancel alike, so the next opening has it.
    hide();
    ui->gbDbgLvls->show();
}

void DlgDebugSrv::on_buttonBox_rejected()
{
    hide();
    ui->gbDbgLvls->show();
}
