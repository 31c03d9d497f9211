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
    if (request.kind == Kind::Information)
        return QMessageBox::information(request.parent, request.title, request.text, request.buttons,
                                        QMessageBox::NoButton);
    return QMessageBox::warning(request.parent, request.title, request.text, request.buttons, QMessageBox::NoButton);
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
