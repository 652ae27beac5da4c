#pragma once
// Classes the mapper's tests read and write: a record with one member of every kind the mapper
// maps, a crew member nested in it, a struct, a converter-handled value and a linked node.
#include <cstdint>
#include <functional>
#include <string>

#include "Kits/Packages/JsonMapper/JsonMapper.h"
#include "scriptrt/Collections.h"
#include "scriptrt/DateTime.h"
#include "scriptrt/Nullable.h"

namespace JsonTests
{
using scriptrt::Ref;
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;
template<class K, class V>
using Dictionary = System::Collections::Generic::Dictionary<K, V>;

enum class Rank : int32_t
{
    Cadet = 0,
    Officer = 1,
    Admiral = 7,
};
SCRIPT_ENUM(Rank, "JsonTests", Cadet, Officer, Admiral);

struct Spot
{
    SCRIPT_STRUCT(Spot);
    float x, y;
};

// Written by the tests' converter as {"cents":N}.
struct Money
{
    SCRIPT_STRUCT(Money);
    int32_t cents;
};

class Crew : public System::Object
{
    SCRIPT_CLASS(Crew, System::Object);

public:
    Ref<String> name;
    int32_t age;
};

class Record : public System::Object
{
    SCRIPT_CLASS(Record, System::Object);

public:
    int32_t count;
    int64_t big;
    uint8_t small;
    double ratio;
    float scale;
    bool flag;
    char16_t letter;
    Ref<String> title;
    Rank rank;
    System::DateTime stamp;
    System::Nullable<int32_t> maybe;
    Spot spot;
    Money price;
    Ref<Crew> captain;
    Ref<List<Ref<Crew>>> crew;
    Ref<List<float>> weights;
    Ref<scriptrt::Array<int32_t>> scores;
    Ref<scriptrt::Array<Ref<String>>> tags;
    Ref<Dictionary<Ref<String>, int32_t>> tallies;
    Ref<Dictionary<Ref<String>, Ref<Crew>>> posts;
    Ref<System::Object> anything;
    int32_t secret; // [JsonIgnore]

    int32_t get_Level() { return level; }
    void set_Level(int32_t value) { level = value * 10; }
    Ref<String> get_Shown() { return "shown"_s; }

private:
    int32_t level;
};

class Derived : public Crew
{
    SCRIPT_CLASS(Derived, Crew);

public:
    double pay;
};

class Node : public System::Object
{
    SCRIPT_CLASS(Node, System::Object);

public:
    Ref<Node> next;
};

class MoneyConverter : public JsonMapping::JsonConverterBase
{
    SCRIPT_CLASS(MoneyConverter, JsonMapping::JsonConverterBase);

public:
    Ref<System::Type> get_ConvertedType() override;
    void Write(Ref<System::Object> value, Ref<JsonMapping::JsonWriter> writer) override;
    Ref<System::Object> Read(Ref<JsonMapping::JsonReader> reader) override;
};

// "Namespace.Class: message" of the managed exception `f` raises, "" when none.
std::string Raised(const std::function<void()>& f);
} // namespace JsonTests
