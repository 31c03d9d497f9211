#pragma once
// SIGINT, SIGTERM and SIGHUP as a request to end the program the way File › Exit does, so
// the unit in session is logged out first. The handler only writes the signal's number into
// a socket pair (async-signal-safe); the GUI thread reads it through a socket notifier. One
// object per process.
#include <QObject>

class QSocketNotifier;

class ExitSignals : public QObject
{
    Q_OBJECT

public:
    // Catches the signals from now on; what arrives waits until start().
    explicit ExitSignals(QObject *parent = nullptr);
    // Gives the signals back their default action.
    ~ExitSignals() override;

    // Delivers the signals from now on, those caught before too.
    void start();

signals:
    // The first signal only: later ones arrive while the program is already ending.
    void exitRequested(int signalNumber);

private slots:
    void readSignals();

private:
    QSocketNotifier *notifier = nullptr;
    bool exitStarted = false;
};
