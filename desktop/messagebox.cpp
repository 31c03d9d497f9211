/*
 * Answers each message box request through the hook if one is set, else through a real box that
 * blocks until the user closes it. The hook is one object for the whole program, made at first
 * use.
 */
#include "desktop/messagebox.h"

namespace {
TarnMessageBox::Hook &currentHook()
{
    static TarnMessageBox::Hook hook;
    return hook;
}
} // namespace

namespace TarnMessageBox {

QMessageBox::StandardButton show(const Request &request)
{
    if (currentHook())
        return currentHook()(request);
    const QMessageBox::Icon icon =
        request.kind == Kind::Information ? QMessageBox::Information : QMessageBox::Warning;
    QMessageBox box(icon, request.title, request.text, request.buttons, request.parent);
    box.setTextFormat(Qt::PlainText); // texts carry "\n" line breaks, never markup
    box.setDefaultButton(QMessageBox::NoButton);
    // With standard buttons only, exec() returns the value of the button pressed, so the cast is
    // exact.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void setHook(Hook hook)
{
    currentHook() = std::move(hook);
}

void clearHook()
{
    currentHook() = nullptr;
}

} // namespace TarnMessageBox
