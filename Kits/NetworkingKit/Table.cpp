#include "Kits/NetworkingKit/Table.h"

#include "Kits/NetworkingKit/TextCompressor.h"

namespace netkit
{
void Cell::Clear()
{
    isEmpty = true;
    number = 0.0;
    text.clear();
    bytes.clear();
}

void Cell::Set(double value)
{
    Clear();
    isEmpty = false;
    number = value;
}

void Cell::Set(const std::string& value)
{
    Clear();
    isEmpty = false;
    text = value;
}

void Cell::Set(const uint8_t* data, size_t size)
{
    Clear();
    isEmpty = false;
    if (size > 0 && data != nullptr)
        bytes.assign(data, data + size);
}

bool Cell::operator==(const Cell& other) const
{
    return isEmpty == other.isEmpty && number == other.number && text == other.text && bytes == other.bytes;
}

void WriteCell(const Cell& cell, CellType type, BitStream& out)
{
    out.Write(cell.isEmpty);
    if (cell.isEmpty)
        return;
    switch (type)
    {
        case kCellNumeric: out.Write(cell.number); break;
        case kCellText: TextCompressor::EncodeString(cell.text, kCellTextLimit, out); break;
        case kCellBinary:
        {
            const uint32_t size =
                static_cast<uint32_t>(cell.bytes.size() < kCellBytesLimit ? cell.bytes.size() : kCellBytesLimit);
            out.Write(size);
            out.WriteBytes(cell.bytes.data(), size);
            break;
        }
    }
}

bool ReadCell(Cell& cell, CellType type, BitStream& in)
{
    cell.Clear();
    bool empty = true;
    if (!in.Read(empty))
        return false;
    if (empty)
        return true;
    cell.isEmpty = false;
    switch (type)
    {
        case kCellNumeric: return in.Read(cell.number);
        case kCellText: return TextCompressor::DecodeString(cell.text, kCellTextLimit, in);
        case kCellBinary:
        {
            uint32_t size = 0;
            if (!in.Read(size) || size > kCellBytesLimit || static_cast<size_t>(size) * 8 > in.BitsLeft())
                return false;
            cell.bytes.resize(size);
            return size == 0 || in.ReadBytes(cell.bytes.data(), size);
        }
    }
    return false;
}

void WriteTable(const Table& table, BitStream& out)
{
    out.Write(static_cast<uint16_t>(table.columns.size()));
    for (const Table::Column& column : table.columns)
    {
        TextCompressor::EncodeString(column.name, kColumnNameLimit, out);
        out.Write(static_cast<uint8_t>(column.type));
    }
    out.Write(static_cast<uint32_t>(table.rows.size()));
    for (const Table::Row& row : table.rows)
    {
        out.Write(row.rowId);
        for (size_t c = 0; c < table.columns.size(); ++c)
        {
            static const Cell kEmpty;
            WriteCell(c < row.cells.size() ? row.cells[c] : kEmpty, table.columns[c].type, out);
        }
    }
}

bool ReadTable(Table& table, BitStream& in)
{
    table = Table();
    uint16_t columnCount = 0;
    // A column takes at least 24 bits (an empty name and its type).
    if (!in.Read(columnCount) || static_cast<size_t>(columnCount) * 24 > in.BitsLeft())
        return false;
    table.columns.resize(columnCount);
    for (Table::Column& column : table.columns)
    {
        uint8_t type = 0;
        if (!TextCompressor::DecodeString(column.name, kColumnNameLimit, in) || !in.Read(type) || type > kCellBinary)
        {
            table = Table();
            return false;
        }
        column.type = static_cast<CellType>(type);
    }
    uint32_t rowCount = 0;
    // A row takes at least its identifier and one bit a cell.
    if (!in.Read(rowCount) || static_cast<size_t>(rowCount) * (32 + columnCount) > in.BitsLeft())
    {
        table = Table();
        return false;
    }
    table.rows.resize(rowCount);
    for (Table::Row& row : table.rows)
    {
        if (!in.Read(row.rowId))
        {
            table = Table();
            return false;
        }
        row.cells.resize(columnCount);
        for (size_t c = 0; c < columnCount; ++c)
            if (!ReadCell(row.cells[c], table.columns[c].type, in))
            {
                table = Table();
                return false;
            }
    }
    return true;
}
} // namespace netkit
