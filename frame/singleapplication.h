#pragma once
// The application object of Tarn and its single-instance guard: the first instance of a
// user holds an instance marker and a local server in its application-data folder; a later
// instance says so on standard error, knocks at that server, which makes the first one emit
// showUp(), and ends: with exit code 0, or 1 for a start with a job of its own (a production
// run, say), which it hands to nobody.
// The organisation and application names must be set before construction: they name the
// folder, the same for every temporary folder and writable by the user alone.
#include <QApplication>
#include <QString>

class QLockFile;
class QLocalServer;
class QLocalSocket;

class SingleApplication : public QApplication
{
    Q_OBJECT
public:
    // programName: the program's own name, whatever its file is called; it keys the guard,
    // so that two programs sharing one application-data folder keep apart. job: the option
    // that gives this start a job of its own, empty for a start that only opens the program.
    SingleApplication(int &argc, char **argv, const QString &programName, const QString &job = QString());
    ~SingleApplication() override;

    // The key both guards use: the filtered organisation and application names, made
    // unique per user so that two users of one machine do not see each other.
    static QString instanceKey(const QString &organisation, const QString &application);

    QString key() const;

signals:
    void showUp();

private slots:
    void slotConnectionEstablished();

private:
    // False when the guard cannot be kept in the folder; the start then runs unguarded.
    bool takeMarker(const QString &folder);
    // Ends a later start; the first instance runs with its marker at `folder`.
    [[noreturn]] void endLaterStart(const QString &folder, const QString &job);
    void listen(const QString &folder);

    struct Private;
    Private *d;
};
