#pragma once
// The fixture of the firmware road: a simulated unit with firmware 1.6.3 that restarts
// 300 ms after its activation, and the program, whose boxes are answered with Yes; once the
// program waits for the unit, a newer image waits in its application-data folder as the
// online check would have left it, signed by the test's publisher.
#include "tests/app/approadtest.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class TarnApp;

class SwUpdateRoadTest : public AppRoadTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An image of `size` bytes that names version 1.6.5.
    static QByteArray firmware(int size);

    // Starts the unit and the program (each entry of the update is counted in `updates`)
    // and places `image`; true once the program lists the unit. Nothing answers on the
    // download port, so the start-up's online check fails at once and leaves the firmware
    // files alone. unitOptions go to the unit beside its own (a settings version).
    bool startRoad(const QByteArray &image, const QStringList &unitOptions = QStringList());

    // A REST port of its own for the program started next; false when none is free.
    bool takeHttpPort();

    static const QString unitMac;
    quint16 httpPort = 0;
    SimUnitProcess *unit = nullptr;
    QString applDataDir;
    std::unique_ptr<BoxRecorder> boxes;
    std::unique_ptr<TarnApp> app;
    int updates = 0;
};
