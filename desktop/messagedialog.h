#pragma once
// A small non-modal window with one line of information, shown as soon as it is made.
#include <QDialog>

namespace Ui {
class MessageDialog;
}

class MessageDialog : public QDialog
{
    Q_OBJECT
public:
    MessageDialog(const QString &text, QWidget *parent);
    ~MessageDialog() override;

    // Replaces the text and shows the dialog.
    void showText(const QString &text);
    // The label keeps a 10-pixel margin on each side.
    void setDialogSize(int width, int height);

    QString text() const;

private:
    Ui::MessageDialog *ui;
};
