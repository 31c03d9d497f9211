#pragma once
// The main window of Tarn: the hub that the states, the protocol endpoint and the web
// interface reach for the status line, the selected unit, the active states and the
// program-wide services.
#include <QMainWindow>
#include <QString>

class QSessionManager;

class TarnMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit TarnMainWindow(QWidget *parent = nullptr);
    ~TarnMainWindow() override;

    // Settles applDataDir and downloadDir and creates the application-data folder.
    void initApplDataDir();

    QString applDataDir;
    QString downloadDir;

public slots:
    void raiseForSingleApp();
    void slCommitData(QSessionManager &manager);
};
