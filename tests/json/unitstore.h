#pragma once
// A unit's settings image of one settings version for the JSON bridge tests: the fixed
// settings, the factory defaults and a commit; plus the values of the settings keys, to see
// what a call changed.
#include "json/settingstofromjson.h"
#include "settings/factorydefaults.h"
#include "settings/typedsettings.h"
#include "store/boardflash.h"
#include "tests/support/storeimage.h"

#include <QMap>
#include <QString>

#include <functional>

namespace jsontest {

// The settings keys of the groups the bridge converts, whatever the version holds.
inline bool isGroupKey(quint16 key)
{
    return (key >= 1001 && key <= 1030) || (key >= 2001 && key <= 2015) || (key >= 3001 && key <= 3007) ||
           (key >= 8001 && key <= 8008) || (key >= 9001 && key <= 9007) || (key >= 65001 && key <= 65011);
}

// Committed and newest value of every settings key of the active table.
struct StoreValues {
    struct Value {
        int committedResult;
        QByteArray committed;
        int newestResult;
        QByteArray newest;
        bool operator==(const Value &o) const
        {
            return committedResult == o.committedResult && committed == o.committed &&
                   newestResult == o.newestResult && newest == o.newest;
        }
    };
    QMap<quint16, Value> values;

    static StoreValues read(const std::function<bool(quint16)> &which = [](quint16) { return true; })
    {
        StoreValues s;
        const SchemaEntry *table = altSettingsGetSchemaTable();
        for (quint16 i = 0; i < altSettingsGetSchemaCount(); ++i) {
            const SchemaEntry &row = table[i];
            if (row.type == FREE || row.key >= 65013 || !which(row.key))
                continue;
            Value v{0, QByteArray(row.size, '\0'), 0, QByteArray(row.size, '\0')};
            v.committedResult = getKeyValue(row.key, v.committed.data(), row.size);
            v.newestResult = getNewKeyValue(row.key, v.newest.data(), row.size);
            s.values.insert(row.key, v);
        }
        return s;
    }
    // Keys whose values differ from other's.
    QList<quint16> differences(const StoreValues &other) const
    {
        QList<quint16> keys;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (!other.values.contains(it.key()) || !(other.values.value(it.key()) == it.value()))
                keys.append(it.key());
        }
        for (auto it = other.values.cbegin(); it != other.values.cend(); ++it) {
            if (!values.contains(it.key()))
                keys.append(it.key());
        }
        return keys;
    }
};

class UnitStore
{
public:
    // A unit of the version with its fixed settings and factory defaults, committed.
    void open(int version, const QString &name = QStringLiteral("unit.kls"))
    {
        m_image.open(name, version);
        putU8Key(65001, 0);
        putU8Key(65002, static_cast<uint8_t>(version));
        const uint8_t mac[6] = {0x02, 0x00, 0x11, 0xff, 0xd0, 0x0a};
        ASSERT_GE(setKeyValue(65003, const_cast<uint8_t *>(mac), 6), 0);
        putTextKey(65004, "KL0012345");
        putTextKey(65005, "KLT4-4220");
        putU16Key(65006, 301);
        putU8Key(65007, 6);
        putU8Key(65008, 2);
        putTextKey(65009, "1.2.20");
        putTextKey(65010, "std");
        putU8Key(65011, 0);
        DbStoreInit(0);
        ASSERT_TRUE(setFactorySettings(static_cast<uint8_t>(version), QString(), 0));
    }
    // The path of image `name` (the one open() made by default) in the store's folder.
    QString path(const QString &name = QStringLiteral("unit.kls")) const { return m_image.path(name); }
    // An empty image of the version (nothing stored, not even the version).
    void openEmpty(int version, const QString &name)
    {
        m_image.open(name, version);
    }

private:
    StoreImage m_image;
};

} // namespace jsontest
