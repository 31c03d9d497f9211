/*
 * Prints "first" once the SingleApplication is constructed and "showUp" at each such signal,
 * flushed so that a pipe's reader sees it at once.
 */
#include "frame/singleapplication.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    SingleApplication app(argc, argv, QStringLiteral("guardprobe"));
    QObject::connect(&app, &SingleApplication::showUp, [] {
        std::printf("showUp\n");
        std::fflush(stdout);
    });
    std::printf("first\n");
    std::fflush(stdout);
    return app.exec();
}
