#pragma once
// The values that travel between room clients: remote-call arguments and the custom properties of
// rooms and players. A tagged tree of our own, so that peers agree on it byte for byte whatever
// the language on either side.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace mp
{
struct Vector3
{
    float x = 0, y = 0, z = 0;
    bool operator==(const Vector3&) const = default;
};

struct Quaternion
{
    float x = 0, y = 0, z = 0, w = 1;
    bool operator==(const Quaternion&) const = default;
};

// The stored tag of each kind; the numbers are part of the protocol.
enum class ValueKind : uint8_t
{
    kNull = 0,
    kBool = 1,
    kInt32 = 2,
    kInt64 = 3,
    kFloat = 4,
    kDouble = 5,
    kText = 6,
    kTextArray = 7,
    kIntArray = 8,
    kByteArray = 9,
    kVector3 = 10,
    kQuaternion = 11,
    kTable = 12,
};

class Table;

class Value
{
public:
    Value() = default;
    Value(bool v) : m_Data(v) {}
    Value(int32_t v) : m_Data(v) {}
    Value(int64_t v) : m_Data(v) {}
    Value(float v) : m_Data(v) {}
    Value(double v) : m_Data(v) {}
    Value(const char* v) : m_Data(std::string(v)) {}
    Value(std::string v) : m_Data(std::move(v)) {}
    Value(std::vector<std::string> v) : m_Data(std::move(v)) {}
    Value(std::vector<int32_t> v) : m_Data(std::move(v)) {}
    Value(std::vector<uint8_t> v) : m_Data(std::move(v)) {}
    Value(Vector3 v) : m_Data(v) {}
    Value(Quaternion v) : m_Data(v) {}
    Value(Table table);

    ValueKind Kind() const { return static_cast<ValueKind>(m_Data.index()); }
    bool IsNull() const { return Kind() == ValueKind::kNull; }

    // The value when it is of that kind, else null.
    const bool* AsBool() const { return std::get_if<bool>(&m_Data); }
    const int32_t* AsInt32() const { return std::get_if<int32_t>(&m_Data); }
    const int64_t* AsInt64() const { return std::get_if<int64_t>(&m_Data); }
    const float* AsFloat() const { return std::get_if<float>(&m_Data); }
    const double* AsDouble() const { return std::get_if<double>(&m_Data); }
    const std::string* AsText() const { return std::get_if<std::string>(&m_Data); }
    const std::vector<std::string>* AsTextArray() const { return std::get_if<std::vector<std::string>>(&m_Data); }
    const std::vector<int32_t>* AsIntArray() const { return std::get_if<std::vector<int32_t>>(&m_Data); }
    const std::vector<uint8_t>* AsByteArray() const { return std::get_if<std::vector<uint8_t>>(&m_Data); }
    const Vector3* AsVector3() const { return std::get_if<Vector3>(&m_Data); }
    const Quaternion* AsQuaternion() const { return std::get_if<Quaternion>(&m_Data); }
    const Table* AsTable() const;

    bool operator==(const Value& other) const;

private:
    // The order of the alternatives is ValueKind's.
    std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string, std::vector<std::string>,
                 std::vector<int32_t>, std::vector<uint8_t>, Vector3, Quaternion, std::shared_ptr<const Table>>
        m_Data;
};

// Keys in the order they were first set; setting a key to null removes it, as a property change
// of null does on every peer.
class Table
{
public:
    using Entry = std::pair<std::string, Value>;

    const Value* Find(const std::string& key) const;
    void Set(const std::string& key, Value value);
    // Each entry of changes set in turn (null entries remove).
    void Merge(const Table& changes);
    // A table of only the entries whose keys are listed.
    Table Only(const std::vector<std::string>& keys) const;

    const std::vector<Entry>& Entries() const { return m_Entries; }
    size_t Size() const { return m_Entries.size(); }
    bool Empty() const { return m_Entries.empty(); }
    bool operator==(const Table& other) const { return m_Entries == other.m_Entries; }

    // Setting a null value keeps the key with null: change records carry removals this way.
    void SetKeepingNull(const std::string& key, Value value);

private:
    std::vector<Entry> m_Entries;
};
} // namespace mp
