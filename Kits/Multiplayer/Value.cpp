#include "Kits/Multiplayer/Value.h"

#include <algorithm>

namespace mp
{
Value::Value(Table table) : m_Data(std::make_shared<const Table>(std::move(table)))
{
}

const Table* Value::AsTable() const
{
    const std::shared_ptr<const Table>* table = std::get_if<std::shared_ptr<const Table>>(&m_Data);
    return table != nullptr ? table->get() : nullptr;
}

bool Value::operator==(const Value& other) const
{
    if (Kind() != other.Kind())
        return false;
    if (Kind() == ValueKind::kTable)
        return *AsTable() == *other.AsTable();
    return m_Data == other.m_Data;
}

const Value* Table::Find(const std::string& key) const
{
    for (const Entry& entry : m_Entries)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

void Table::Set(const std::string& key, Value value)
{
    auto it = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.first == key; });
    if (value.IsNull())
    {
        if (it != m_Entries.end())
            m_Entries.erase(it);
        return;
    }
    if (it != m_Entries.end())
        it->second = std::move(value);
    else
        m_Entries.emplace_back(key, std::move(value));
}

void Table::SetKeepingNull(const std::string& key, Value value)
{
    auto it = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.first == key; });
    if (it != m_Entries.end())
        it->second = std::move(value);
    else
        m_Entries.emplace_back(key, std::move(value));
}

void Table::Merge(const Table& changes)
{
    for (const Entry& entry : changes.m_Entries)
        Set(entry.first, entry.second);
}

Table Table::Only(const std::vector<std::string>& keys) const
{
    Table result;
    for (const Entry& entry : m_Entries)
        if (std::find(keys.begin(), keys.end(), entry.first) != keys.end())
            result.m_Entries.push_back(entry);
    return result;
}
} // namespace mp
