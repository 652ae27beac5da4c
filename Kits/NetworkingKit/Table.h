#pragma once
// The host tables of the master server: cells, rows and their wire forms. Every count read off
// the wire is checked against the bits left before anything is allocated.

#include "Kits/NetworkingKit/BitStream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace netkit
{
enum CellType : uint8_t
{
    kCellNumeric = 0,
    kCellText = 1,
    kCellBinary = 2,
};

struct Cell
{
    bool isEmpty = true;
    double number = 0.0;
    std::string text;
    std::vector<uint8_t> bytes;

    void Clear();
    void Set(double value);
    void Set(const std::string& value);
    void Set(const uint8_t* data, size_t size);
    bool operator==(const Cell& other) const;
};

struct CellUpdate
{
    Cell cell;
    CellType columnType = kCellNumeric;
    std::string columnName;
};

struct Table
{
    struct Column
    {
        std::string name;
        CellType type = kCellNumeric;
    };
    struct Row
    {
        uint32_t rowId = 0;
        std::vector<Cell> cells;
    };
    std::vector<Column> columns;
    std::vector<Row> rows;
};

constexpr unsigned kTableNameLimit = 33;
constexpr unsigned kColumnNameLimit = 65;
constexpr unsigned kCellTextLimit = 65536;
constexpr uint32_t kCellBytesLimit = 65535;

void WriteCell(const Cell& cell, CellType type, BitStream& out);
bool ReadCell(Cell& cell, CellType type, BitStream& in);
void WriteTable(const Table& table, BitStream& out);
bool ReadTable(Table& table, BitStream& in);
} // namespace netkit
