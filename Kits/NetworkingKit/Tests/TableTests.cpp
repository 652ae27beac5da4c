#include "Kits/NetworkingKit/Plugins.h"
#include "Kits/NetworkingKit/Table.h"

#include <gtest/gtest.h>

using namespace netkit;

TEST(Table, RoundTripsEveryCellKind)
{
    Table table;
    table.columns = {{"NAT", kCellNumeric}, {"Game name", kCellText}, {"IP address", kCellBinary}};
    Table::Row row;
    row.rowId = 7;
    row.cells.resize(3);
    row.cells[0].Set(1.0);
    row.cells[1].Set(std::string("Harbour"));
    const uint8_t ip[16] = {'1', '0', '.', '0', '.', '0', '.', '1'};
    row.cells[2].Set(ip, 16);
    table.rows.push_back(row);
    Table::Row empty;
    empty.rowId = 9;
    empty.cells.resize(3);
    table.rows.push_back(empty);

    BitStream out;
    out.Write(static_cast<uint8_t>(kMsgDatabaseQueryReply));
    WriteTable(table, out);
    Table back;
    ASSERT_TRUE(ReadPacketStructure(out.Data(), out.ByteCount(), back));
    ASSERT_EQ(back.rows.size(), 2u);
    EXPECT_EQ(back.columns[1].name, "Game name");
    EXPECT_EQ(back.rows[0].rowId, 7u);
    EXPECT_TRUE(back.rows[0].cells[2] == row.cells[2]);
    EXPECT_EQ(back.rows[0].cells[1].text, "Harbour");
    EXPECT_TRUE(back.rows[1].cells[0].isEmpty);
}

TEST(Table, RefusesCountsThatTheBytesCannotHold)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"not a reply", {79}},
        {"huge column count", {78, 0xFF, 0xFF}},
        {"huge row count", {78, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"bad column type", {78, 0x00, 0x01, 0x00, 0x00, 0x09, 0, 0, 0, 0}},
        // One binary column, one row whose cell claims 4 GiB.
        {"huge cell", {78, 0x00, 0x01, 0x00, 0x00, 0x02, 0, 0, 0, 1, 0, 0, 0, 1, 0x7F, 0xFF, 0xFF, 0xFF, 0x80}},
        {"cut row", {78, 0x00, 0x01, 0x00, 0x00, 0x00, 0, 0, 0, 1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Table table;
        table.rows.resize(3);
        EXPECT_FALSE(ReadPacketStructure(c.bytes.data(), c.bytes.size(), table)) << c.name;
        EXPECT_TRUE(table.rows.empty() && table.columns.empty()) << c.name;
    }
}
