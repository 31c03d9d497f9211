/*
 * Shows a text in a label and returns at once, leaving the window open beside the caller's work.
 */
#include "desktop/messagedialog.h"

#include "ui_messagedialog.h"

MessageDialog::MessageDialog(const QString &text, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::MessageDialog)
{
    ui->setupUi(this);
    ui->lblMessage->setText(text);
    show();
}

MessageDialog::~MessageDialog()
{
    delete ui;
}

void MessageDialog::showText(const QString &text)
{
    ui->lblMessage->setText(text);
    show();
}

void MessageDialog::setDialogSize(int width, int height)
{
    resize(width, height);
    // The 20 is both margins together: a width of 300 gives a label of 280. The label's position
    // is not changed.
    ui->lblMessage->resize(width - 20, height - 20);
}

QString MessageDialog::text() const
{
    return ui->lblMessage->text();
}
