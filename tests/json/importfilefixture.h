#pragma once
// A unit's image and an import folder beside it: settings files made from the unit's image
// and changed through the store, and the check that precedes their import.
#include "json/tofromjson.h"
#include "store/dbstore.h"
#include "tests/json/unitstore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace jsontest {

class ImportFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(importDir.isValid()); }

    // A copy of the unit's image named `name` in the import folder, changed by `craft`
    // through the store; the unit's image is open again afterwards.
    void makeFile(const QString &name, const std::function<void()> &craft)
    {
        const QString path = importDir.filePath(name);
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(unit.path(), path));
        ASSERT_EQ(Board_Flash_Open(path.toUtf8().constData(), 0), 1);
        DbStoreInit(1);
        craft();
        DbStoreInit(0);
        ASSERT_EQ(Board_Flash_Open(unit.path().toUtf8().constData(), 0), 1);
        DbStoreInit(0);
    }

    bool check(const QString &name, QJsonObject &document)
    {
        QByteArray text;
        const bool passes = json.importMismatchToJson(unit.path(), importDir.path(), name, text);
        document = QJsonDocument::fromJson(text).object();
        return passes;
    }

    UnitStore unit;
    ToFromJson json;
    QTemporaryDir importDir;
};

} // namespace jsontest
