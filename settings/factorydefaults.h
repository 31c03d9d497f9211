// Factory defaults: fills the settings area of the open store with the default of every
// settings group, for a unit whose settings are programmed from scratch. The defaults
// depend on the settings version, the hardware type and model letter, and on whether a
// debug server on the PC is to receive the unit's UDP debug output.
#ifndef TARN_STORE_FACTORYDEFAULTS_H
#define TARN_STORE_FACTORYDEFAULTS_H

#include <QString>
#include <stdint.h>

// Host names of the default data server and MQTT broker, set at build time
// (CMake cache variables TARN_DEFAULT_SERVER_HOST and TARN_DEFAULT_MQTT_HOST).
QString defaultServerHost();
QString defaultMqttHost();

// Writes the defaults of settings version `version` (1 to 5) without touching the fixed
// settings, and commits the store. debugServerAddress is the dotted IPv4 text of the PC's
// debug server, or empty for no UDP debug output; the low 16 bits of debugServerPort are
// used. The writes form one chain that stops at the first failing write; the per-channel
// corrections of ioType and raw thresholds and the final commit run in any case.
// Returns true when every write of the chain succeeded.
bool setFactorySettings(uint8_t version, const QString &debugServerAddress, uint32_t debugServerPort);

#endif
