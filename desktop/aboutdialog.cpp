/*
 * Fills the labels of the generated form from the program's constants and keeps the version texts
 * last shown in public members. Each version setter changes the member and its label together, so
 * writing to the member alone leaves the label as it was.
 */
#include "desktop/aboutdialog.h"

#include "frame/tarnconstants.h"
#include "ui_aboutdialog.h"

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AboutDialog)
{
    ui->setupUi(this);
    ui->lblYear->setText(buildDate);
    ui->lblSwVersion->setText(tr("Tarn Version: ") + programVersion);
    progVersion = programVersion;
    // binVersion is still empty here: the label shows the bare caption until setBinVersion() is
    // called.
    ui->lblBinSwVersion->setText(tr("KL-BIN Version: ") + binVersion);
}

AboutDialog::~AboutDialog()
{
    delete ui;
}

void AboutDialog::setToolName(const QString &name)
{
    ui->lblToolName->setText(name);
}

void AboutDialog::setProgVersion(const QString &version)
{
    progVersion = version;
    ui->lblSwVersion->setText(tr("Tarn Version: ") + version);
}

void AboutDialog::setBinVersion(const QString &version)
{
    binVersion = version;
    ui->lblBinSwVersion->setText(tr("KL-BIN Version: ") + version);
}
