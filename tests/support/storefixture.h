#pragma once
// A fresh settings image in a private folder, opened and committed, for the tests that
// read and write the store; closed and reset afterwards.
#include "store/boardflash.h"
#include "store/dbstore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        DbStoreResetForTest();
        ASSERT_TRUE(dir.isValid());
        const QByteArray path = dir.filePath(QStringLiteral("image.bin")).toLocal8Bit();
        ASSERT_EQ(Board_Flash_Open(path.constData(), 1), 1);
        DbStoreInit(0);
    }
    void TearDown() override { DbStoreResetForTest(); }

    QTemporaryDir dir;
};
