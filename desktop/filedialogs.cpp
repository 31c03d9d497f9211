/*
 * Turns the three public questions into one Request and answers them all in ask(), which prefers
 * the hook and otherwise opens the matching Qt dialog. The hook is one object shared by the whole
 * program, and it is looked up anew at each question, so setHook() and clearHook() take effect
 * from the next one on.
 */
#include "desktop/filedialogs.h"

namespace {

TarnFileDialog::Hook &currentHook()
{
    // Made at the first call, so a hook can be set even while other static objects are still being
    // built.
    static TarnFileDialog::Hook hook;
    return hook;
}

QString ask(const TarnFileDialog::Request &request)
{
    if (currentHook())
        return currentHook()(request);
    switch (request.kind) {
    case TarnFileDialog::Kind::OpenFile:
        return QFileDialog::getOpenFileName(request.parent, request.caption, request.dir, request.filter, nullptr,
                                            request.options);
    case TarnFileDialog::Kind::SaveFile:
        return QFileDialog::getSaveFileName(request.parent, request.caption, request.dir, request.filter, nullptr,
                                            request.options);
    case TarnFileDialog::Kind::ExistingDirectory:
        return QFileDialog::getExistingDirectory(request.parent, request.caption, request.dir, request.options);
    }
    // Reached only with a kind outside the enum; the caller then sees the same empty answer as for
    // a cancel.
    return QString();
}

} // namespace

namespace TarnFileDialog {

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return ask({Kind::OpenFile, parent, caption, dir, filter, QFileDialog::Options()});
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                        QFileDialog::Options options)
{
    return ask({Kind::SaveFile, parent, caption, dir, filter, options});
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir, QFileDialog::Options options)
{
    return ask({Kind::ExistingDirectory, parent, caption, dir, QString(), options});
}

void setHook(Hook hook)
{
    currentHook() = std::move(hook);
}

void clearHook()
{
    // Assigning nullptr empties the function object, which makes the test in ask() false again.
    currentHook() = nullptr;
}

} // namespace TarnFileDialog
