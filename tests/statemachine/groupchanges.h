/*
 * Builds a table of settings edits for tests to loop over. Each row pairs a JSON body with the
 * KL_EditSettings applier that takes it and with the expected result: a key that changes and the
 * number of frames staged. The caller supplies the editing session, so the rows hold no session
 * state.
 */
#pragma once
// One change of every settings group, made through the editing session's appliers, each to a
// value the simulated unit does not start with.
#include "statemachine/states/kleditsettings.h"
#include "store/dbschema.h"

#include <QByteArray>

#include <functional>
#include <vector>

namespace tarntest {

using Applier = std::function<bool(KL_EditSettings &, const QByteArray &)>;

struct GroupChange
{
    const char *group;
    Applier apply;
    QByteArray body;
    quint16 key;   // a key the body changes
    int putFrames; // frames staged
};

inline std::vector<GroupChange> everyGroupChange()
{
    // The number passed for the base key must match the one in the row's body: 2 here goes with
    // "chNr": 2.
    const quint16 channel2Name = quint16(ioChannelBaseKey(2) + 6);
    const quint16 channel3DeltaT = quint16(ioChannelBaseKey(3) + 13);
    const quint16 list1Name = quint16(callListBaseKey(1) + 1);
    // setSystem takes a second argument and needs a lambda; the other member pointers fit Applier
    // directly, with the session as their object.
    return {
        {"system", [](KL_EditSettings &e, const QByteArray &b) { return e.setSystem(b, false); },
         R"({"locationName": "Programmed place"})", 1001, 1},
        {"ethernet", &KL_EditSettings::setEthernet, R"({"serverPort": 8181})", 2010, 1},
        {"server", &KL_EditSettings::setServer, R"({"mqttport": 1884})", 3006, 1},
        {"gprs", &KL_EditSettings::setGprs, R"({"apn": "apn.programmed"})", 8003, 1},
        {"gsm", &KL_EditSettings::setGsm, R"({"pukcode": "87654321"})", 9006, 1},
        {"callList", &KL_EditSettings::setCallList,
         R"({"listNr": 1, "items": [{"name": "Programmed", "telnr": "0612345678"}]})", list1Name, 2},
        {"channel", &KL_EditSettings::setIoChannel, R"({"chNr": 2, "ioName": "Programmed channel"})", channel2Name, 1},
        {"deltaT", &KL_EditSettings::setIoChannelDeltaT, R"({"chNr": 3, "deltaT": "1.5"})", channel3DeltaT, 1},
        {"sysInputs", &KL_EditSettings::setSysInputs, R"({"pwrFailName": "Programmed power"})", 6008, 1},
        {"modem", &KL_EditSettings::setModem, R"({"connectString": "ATDT0123456"})", 10023, 1},
    };
}

} // namespace tarntest
