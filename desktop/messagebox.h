#pragma once
// The one place through which Tarn's modal message boxes are shown. Tests put a hook in
// place that answers a box without a person; without a hook the real box is shown.
#include <QMessageBox>
#include <functional>

namespace TarnMessageBox {

enum class Kind { Information, Warning };

struct Request
{
    Kind kind;
    QWidget *parent;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
};

using Hook = std::function<QMessageBox::StandardButton(const Request &)>;

// Shows the box (or asks the hook) and returns the button pressed.
QMessageBox::StandardButton show(const Request &request);

void setHook(Hook hook);
void clearHook();

} // namespace TarnMessageBox
