#pragma once
// The compound state that is active while the network is usable: it holds the schema
// library, the protocol endpoint for all unit traffic and a discovery watchdog.
#include "statemachine/editing/unitidentity.h"
#include "statemachine/tarnstate.h"

#include <QString>

#include <cstdint>

class KlnBp;
class QTimer;
struct SchemaEntry;

class DiscoverKLNs : public TarnState
{
    Q_OBJECT

public:
    using SchemaLibFn = const SchemaEntry *(*)(int version, uint16_t *count);

    explicit DiscoverKLNs(QState *parent);
    ~DiscoverKLNs() override;

    // Stores the selected unit's settings version and hands it to the store.
    void setSchemaType(quint8 schemaType);

    // Null when the library or its function is missing.
    SchemaLibFn _schemaLib = nullptr;
    // Created on entry, deleted on exit.
    KlnBp *_klnBp = nullptr;
    bool _discoveryOn = false;
    quint8 _schemaType = 0;
    // A temporary copy of an imported settings file; empty when there is none.
    QString _tempFile;
    // The selected unit as its settings were read (or as fixed settings it took made it):
    // every programming that follows first compares the unit answering with it.
    unitidentity::Identity _unitRead;
    // Fixed settings the editing session hands to the factory programming that follows, to
    // go out behind that comparison (as they go to the unit); empty for none.
    QByteArray _fixedToWrite;

    // Discovery broadcasts since the last entry, and the count the previous watchdog check saw.
    static int discoveryCount;
    static int lastDiscoveryCount;

    // The watchdog period in ms before scaling.
    static constexpr int watchdogMs = 10000;
    bool watchdogActive() const;

    // Removes the copy there is now after delayMs, unless it has gone or another one has
    // taken its place by then.
    void removeFileLater(int delayMs);

public slots:
    void startDiscovery();
    void removeFile();
    void checkStartDiscovery();

protected:
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;

private:
    QTimer *_watchdog = nullptr;
};
