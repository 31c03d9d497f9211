// Random writes and commits, some cut off at a random byte, each followed by a new open of
// the image: every value read is one that was committed or being committed, never lost.
#include <map>
#include <random>
#include <set>
#include <string.h>

#include "storetestutil.h"

namespace {

const uint16_t intKeys[] = {2010, 2011, 2013, 2015, 3002, 3006, 1002, 1013, 1014, 1015};
const uint16_t textKeys[] = {1001, 1029, 1030};   // STR_60 fields of 48, 40 and 48 bytes

class PowerLossSoakTest : public StoreTest, public ::testing::WithParamInterface<unsigned> {
protected:
    std::map<uint16_t, std::string> committed;
    std::map<uint16_t, std::vector<std::string>> pending;   // written since the last commit

    static std::string readKey(uint16_t key, bool newest)
    {
        const SchemaEntry *row = altSettingsGetEntry(key);
        char buffer[64];
        memset(buffer, 0, sizeof buffer);
        int r = newest ? getNewKeyValue(key, buffer, row->size) : getKeyValue(key, buffer, row->size);
        if (r < 0)
            return "<missing>";
        if (row->type == UINT) {
            uint16_t v;
            memcpy(&v, buffer, 2);
            return std::to_string(v);
        }
        return std::string(buffer);
    }

    static int writeKey(uint16_t key, const std::string &value)
    {
        const SchemaEntry *row = altSettingsGetEntry(key);
        char buffer[64];
        memset(buffer, 0, sizeof buffer);
        if (row->type == UINT) {
            uint16_t v = uint16_t(std::stoul(value));
            memcpy(buffer, &v, 2);
        } else {
            strncpy(buffer, value.c_str(), sizeof buffer - 1);
        }
        return setKeyValue(key, buffer, row->size);
    }

    std::set<std::string> allowed(uint16_t key, bool withPending) const
    {
        std::set<std::string> values;
        auto c = committed.find(key);
        values.insert(c == committed.end() ? "<missing>" : c->second);
        auto p = pending.find(key);
        if (p != pending.end()) {
            if (withPending)
                values.insert(p->second.back());
            // A key without a committed value shows the first value written since (its
            // record turned old when the next one came) or any later one.
            if (c == committed.end())
                values.insert(p->second.begin(), p->second.end());
        }
        return values;
    }
};

TEST_P(PowerLossSoakTest, CommittedValuesSurviveCutOffs)
{
    std::mt19937 random(GetParam());
    openImage();
    DbStoreInit(0);
    std::vector<uint16_t> keys(std::begin(intKeys), std::end(intKeys));
    keys.insert(keys.end(), std::begin(textKeys), std::end(textKeys));

    int cuts = 0;
    for (int round = 0; round < 4000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        bool commit = random() % 8 == 0;
        uint16_t key = keys[random() % keys.size()];
        bool isText = key == 1001 || key == 1029 || key == 1030;
        std::string value = isText ? std::string(1 + random() % 39, char('a' + random() % 26))
                                   : std::to_string(random() % 60000);
        bool cut = random() % 4 == 0;
        // The power goes at a byte, or between two writes.
        bool betweenWrites = random() % 2 == 0;
        long budget = betweenWrites ? long(random() % (commit ? 12 : 3))
                                    : long(random() % (commit ? 400 : isText ? 75 : 14));
        if (cut && betweenWrites)
            Board_Flash_SetWriteCountBudgetForTest(budget);
        else if (cut)
            Board_Flash_SetWriteBudgetForTest(budget);
        if (commit) {
            DbStoreInit(0);
        } else {
            int r = writeKey(key, value);
            if (!cut) {
                ASSERT_GE(r, 0);
            }
        }
        // An operation that wrote fewer bytes, or made no more writes, than allowed was not cut
        // off.
        if (cut && (betweenWrites ? Board_Flash_WritesForTest() <= budget
                                  : Board_Flash_BytesWrittenForTest() < budget))
            cut = false;
        Board_Flash_SetWriteBudgetForTest(-1);

        if (!cut) {
            if (commit) {
                for (auto &p : pending)
                    committed[p.first] = p.second.back();
                pending.clear();
            } else {
                pending[key].push_back(value);
            }
            continue;
        }
        // Power came back: open the image as the program does.
        ++cuts;
        reopen();
        DbStoreInit(1);
        for (uint16_t k : keys) {
            std::string v = readKey(k, false);
            // A cut commit may have promoted some pending values already; a write cut off
            // exactly at its end is complete, and the first value of a key is visible.
            std::set<std::string> ok = allowed(k, commit);
            if (!commit && k == key && committed.find(k) == committed.end())
                ok.insert(value);
            EXPECT_EQ(ok.count(v), 1u) << "key " << k << " read " << v;
        }
        DbStoreInit(0);
        for (uint16_t k : keys) {
            std::string v = readKey(k, false);
            std::set<std::string> ok = allowed(k, true);
            if (!commit && k == key)
                ok.insert(value);
            EXPECT_EQ(ok.count(v), 1u) << "key " << k << " read " << v << " after the full open";
            EXPECT_EQ(readKey(k, true), v) << "key " << k;
            if (v != "<missing>")
                committed[k] = v;
        }
        pending.clear();
        if (HasFailure())
            return;
    }
    EXPECT_GT(cuts, 300);
    // The sectors have been compacted along the way: the settings area is not full.
    EXPECT_GE(FindFreeRecordAddress(DBS_AREA_SETTINGS, UINT), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, PowerLossSoakTest, ::testing::Values(1u, 2u, 3u));

} // namespace
