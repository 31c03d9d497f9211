#pragma once
// The one place through which Tarn asks the user for a file or a folder. Tests put a hook
// in place that answers the dialog without a person; without a hook the real dialog is
// shown. An empty answer means the user cancelled.
#include <QFileDialog>
#include <QString>
#include <functional>

namespace TarnFileDialog {

enum class Kind { OpenFile, SaveFile, ExistingDirectory };

struct Request
{
    Kind kind;
    QWidget *parent;
    QString caption;
    QString dir;    // start folder, or proposed path of a file to save
    QString filter; // empty for a folder
    QFileDialog::Options options;
};

using Hook = std::function<QString(const Request &)>;

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                        QFileDialog::Options options = QFileDialog::Options());
QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir,
                             QFileDialog::Options options);

void setHook(Hook hook);
void clearHook();

} // namespace TarnFileDialog
