// An access ACL's bytes as the kernel gives them: who they let write through the mask, and
// bytes of another form refused whole, never read past their end.
#include "frame/accessacl.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <ostream>

namespace {

// Assembles ACLs byte by byte and checks which users and groups the parser reports as writers.
// Each row joins a header with entries, and the one parameterized test compares the parser's
// verdict first and the two lists only for rows that parse. The owning group's entry carries no id
// of its own, so its gid is passed in separately.
constexpr gid_t owningGroup = 100;

QByteArray entry(quint16 tag, quint16 permissions, quint32 id)
{
    // Little-endian fields of 2, 2 and 4 bytes: tag 0x02, permissions 7 and id 1234 give 02 00 07
    // 00 d2 04 00 00.
    QByteArray bytes(8, '\0');
    qToLittleEndian(tag, bytes.data());
    qToLittleEndian(permissions, bytes.data() + 2);
    qToLittleEndian(id, bytes.data() + 4);
    return bytes;
}

const QByteArray header = QByteArray::fromHex("02000000");
const QByteArray owner = entry(0x01, 7, ~0u);
const QByteArray others = entry(0x20, 5, ~0u);

struct AclRow
{
    const char *name;
    QByteArray acl;
    bool parsed;
    QVector<uid_t> users;
    QVector<gid_t> groups;
};

void PrintTo(const AclRow &row, std::ostream *os)
{
    *os << row.name;
}

// Write is permission bit 2, so a mask of 5 turns a granted 7 into 5 and drops that writer. The
// rows use the constants above, which must stay defined before them to be initialized first.
const AclRow rows[] = {
    {"namedUserAndGroupThroughAFullMask",
     header + owner + entry(0x02, 7, 1234) + entry(0x04, 5, ~0u) + entry(0x08, 6, 77) + entry(0x10, 7, ~0u) + others,
     true, {1234}, {77}},
    {"owningGroupThatMayWrite", header + owner + entry(0x04, 7, ~0u) + entry(0x10, 7, ~0u) + others, true, {},
     {owningGroup}},
    {"maskWithoutWrite", header + owner + entry(0x02, 7, 1234) + entry(0x04, 7, ~0u) + entry(0x10, 5, ~0u) + others,
     true, {}, {}},
    {"noEntriesBesidesTheBase", header + owner + entry(0x04, 5, ~0u) + others, true, {}, {}},
    {"empty", QByteArray(), false, {}, {}},
    {"cutHeader", QByteArray::fromHex("0200"), false, {}, {}},
    {"anotherVersion", QByteArray::fromHex("03000000") + owner + others, false, {}, {}},
    {"cutEntry", header + owner + others.left(5), false, {}, {}},
    {"unknownTag", header + owner + entry(0x40, 7, 1234) + others, false, {}, {}},
};

class AccessAclTest : public ::testing::TestWithParam<AclRow>
{
};

TEST_P(AccessAclTest, WritersAreThoseTheMaskLetsWriteAndOtherBytesAreRefused)
{
    const AclRow &row = GetParam();
    AccessAcl::Writers writers;
    ASSERT_EQ(AccessAcl::writers(row.acl, owningGroup, &writers), row.parsed);
    // After a refusal only the return value is checked, not what the lists hold.
    if (!row.parsed)
        return;
    EXPECT_EQ(writers.users, row.users);
    EXPECT_EQ(writers.groups, row.groups);
}

INSTANTIATE_TEST_SUITE_P(Acls, AccessAclTest, ::testing::ValuesIn(rows),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
