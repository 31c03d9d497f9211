#pragma once
// SIGINT, SIGTERM and SIGHUP as a request to end the program the way File › Exit does, so
// the unit in session is logged out first. The handler only writes the signal's number into
// a socket pair (async-signal-safe); the GUI thread reads it through a socket notifier. One
// object per process. Only while the window can take the request are the signals caught:
// before it (a message box of the start may hold the program there) and once the event
// loop has returned, they keep their default action and end the program at once.
#include <QObject>

class QSocketNotifier;

class ExitSignals : public QObject
{
    Q_OBJECT

public:
    // Prepares the delivery; the signals keep their default action until start().
    explicit ExitSignals(QObject *parent = nullptr);
    // Gives the signals back their default action.
    ~ExitSignals() override;

    // Catches the signals from now on and delivers them as exitRequested.
    void start();
    // Gives the signals back their default action.
    void stop();

signals:
    // The first signal only: later ones arrive while the program is already ending.
    void exitRequested(int signalNumber);

private slots:
    void readSignals();

private:
    QSocketNotifier *notifier = nullptr;
    bool exitStarted = false;
};
