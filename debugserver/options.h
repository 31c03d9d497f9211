#pragma once
// The Options dialog of the debug server: the CLI and UDP ports, the adapter on which
// the UDP listener binds and the one other host that may receive the forwarded stream.
// It stores them in the shared settings store and hands them to the window, which uses
// them at its next start of the servers.
#include "platform/net/netadapter.h"

#include <QDialog>
#include <QString>
#include <QVariantMap>
#include <QVector>
#include <memory>

namespace Ui {
class Options;
}
class NetAdapterProvider;
class QLineEdit;
class VlkKlDbgSrvMwnd;

class Options : public QDialog
{
    Q_OBJECT
public:
    // The parent must be the debug server window; the system's adapters are offered.
    explicit Options(QWidget *parent);
    Options(std::unique_ptr<NetAdapterProvider> adapters, QWidget *parent);
    ~Options() override;

    // First IPv4 address of the chosen adapter ("0.0.0.0" for one without address);
    // empty when no adapter is matched.
    QString ipAddress();

    // Reads the adapters and lists them by description, their names as item data.
    void fillAdapterList();

    // Finds the chosen adapter name among the adapters read.
    void matchSelectedAdapter();

public slots:
    // OK: stores the settings and gives the window its ports and forward destination.
    void on_buttonBox_accepted();

private:
    QString prefix(const char *method) const;
    // A port text is put into store under key and handed on only when it is a port;
    // otherwise the edit shows the stored text again. Returns whether it was taken.
    bool takePort(QLineEdit *edit, const QString &key, quint16 *port, QVariantMap *store);

    Ui::Options *ui;
    VlkKlDbgSrvMwnd *dbgSrvWindow; // the parent window, not owned; null for another parent
    std::unique_ptr<NetAdapterProvider> provider;
    QVector<NetAdapter> adapters;
    QString nwIntf;       // chosen adapter's description
    QString adapterName;  // chosen adapter's system name
    int matchedAdapter = -1;
};
