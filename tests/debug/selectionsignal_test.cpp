// The unit session tells the debug relay about every selection: false first, then true for
// a unit that Tarn configures.
#include "tests/debug/debugtestsupport.h"

#include "store/dbstore.h"

#include <QDir>
#include <QSignalSpy>

namespace debugtest {
namespace {

// Goes through the session's own discovery and selection, where the base fixture's selectUnit
// would emit the signals by hand.
class SelectionSignalTest : public DebugRelayTest
{
protected:
    void SetUp() override
    {
        DebugRelayTest::SetUp();
        // Selecting a unit Tarn configures prepares its image in the working folder.
        ASSERT_TRUE(work.isValid());
        savedCwd = QDir::currentPath();
        QDir::setCurrent(work.path());
    }
    void TearDown() override
    {
        // The working folder belongs to the whole process, so it is put back before the temporary
        // folder is removed with the fixture. The store is reset last, once the session is gone.
        QDir::setCurrent(savedCwd);
        DebugRelayTest::TearDown();
        DbStoreResetForTest();
    }
    // The selection passes only the MAC, so the unit has to be announced with its type and serial
    // first.
    void offerAndSelect(QString type, QString serial, QString mac)
    {
        QString locName = QStringLiteral("Loc"), ip = loopbackAddress(9), port = QStringLiteral("8081");
        session->dialerDiscovered(locName, type, serial, ip, mac, port, false, 8);
        session->macAddressSelected(mac);
    }
    static QList<bool> values(const QSignalSpy &spy)
    {
        QList<bool> list;
        for (const QList<QVariant> &arguments : spy)
            list << arguments.value(0).toBool();
        return list;
    }

    QTemporaryDir work;
    QString savedCwd;
};

TEST_F(SelectionSignalTest, UnitTarnConfiguresIsDeselectedThenSelected)
{
    // The spy is attached before the selection, or the first false would be missed.
    QSignalSpy spy(session.get(), &UnitSession::unitSelectionChanged);
    offerAndSelect("KLR7500Q", "KL1540002", "AA");
    EXPECT_EQ(values(spy), (QList<bool>{false, true}));
    // No waitFor is needed: the relay has to have reacted by the time the selection returns. Its
    // port was requested as 0, so a nonzero one shows that the socket is bound.
    EXPECT_EQ(relay->logFilePath(), applData.path() + "/KL1540002-log.txt");
    EXPECT_NE(relay->debugDatagramPort(), 0);
}

TEST_F(SelectionSignalTest, ForeignUnitIsOnlyDeselected)
{
    QSignalSpy spy(session.get(), &UnitSession::unitSelectionChanged);
    offerAndSelect("ZX100", "Z1", "BB");
    // Without the true that follows for a configured unit, the relay opens no datagram port and
    // has no log path.
    EXPECT_EQ(values(spy), (QList<bool>{false}));
    EXPECT_EQ(relay->debugDatagramPort(), 0);
    EXPECT_TRUE(relay->logFilePath().isEmpty());
}

TEST_F(SelectionSignalTest, SelectionDuringAnEditingSessionRetargetsTheRelay)
{
    QObject state;
    session->registerEditSettingsState(reinterpret_cast<KL_EditSettings *>(&state), &state);
    QSignalSpy spy(session.get(), &UnitSession::unitSelectionChanged);
    offerAndSelect("KLR7500Q", "KL2", "CC");
    // A registered editing session holds back neither signal, and the log path takes the serial
    // KL2.
    EXPECT_EQ(values(spy), (QList<bool>{false, true}));
    EXPECT_EQ(relay->logFilePath(), applData.path() + "/KL2-log.txt");
}

} // namespace
} // namespace debugtest
