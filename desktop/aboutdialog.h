#pragma once
// The About box: tool name, program version, unit firmware version and build date.
// Created once by the main window; closing it only hides it.
#include <QDialog>

namespace Ui {
class AboutDialog;
}

class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent);
    ~AboutDialog() override;

    void setToolName(const QString &name);
    void setProgVersion(const QString &version);
    void setBinVersion(const QString &version);

    QString binVersion; // unit firmware version shown last
    QString progVersion; // program version shown last

    Ui::AboutDialog *ui;
};
