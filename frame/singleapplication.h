#pragma once
// The application object of Tarn and its single-instance guard: the first instance
// holds an instance marker and a local server under the instance key; a later
// instance only knocks at that server, which makes the first one emit showUp(), and
// ends with exit code 0.
#include <QApplication>
#include <QString>

class QLockFile;
class QLocalServer;
class QLocalSocket;

class SingleApplication : public QApplication
{
    Q_OBJECT
public:
    SingleApplication(int &argc, char **argv);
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
    struct Private;
    Private *d;
};
