#pragma once
// The game values: one value type per kind (bool, double, float, int, text, 2-vector, 3-vector),
// each holding one plain value in its field `value`. A data-model field declared with one of
// these types is a game value: the JSON front end picks its converter by the field's type and
// writes it as a small object instead of a bare JSON value. In C++ a game value converts to and
// from its plain type without ceremony:
//
//     IntValue cost = 50;                   // from the plain value
//     int32_t points = cost + 10;           // back to it
//     TextValue name = "Harrier"_s;
//     cost.Equals(scriptrt::Box(IntValue(50)));   // true: Equals, GetHashCode and ToString go by `value`
//
// Equals is the plain type's own (exact for floats and doubles, NaN equal to NaN; ordinal for
// texts, null equal to null) and is false for an object of another type. ToString is the plain
// value's text; a null text gives the empty text.
#include <cstdint>

#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

struct BoolValue
{
    SCRIPT_STRUCT(BoolValue);
    bool value;

    BoolValue() = default;
    BoolValue(bool v) : value(v) {}
    operator bool() const { return value; }
    bool Equals(Ref<System::Object> other) const;
    bool EqualsValue(const BoolValue& other) const { return value == other.value; }
    int32_t GetHashCode() const;
    Ref<System::String> ToString() const;
};

struct DoubleValue
{
    SCRIPT_STRUCT(DoubleValue);
    double value;

    DoubleValue() = default;
    DoubleValue(double v) : value(v) {}
    operator double() const { return value; }
    bool Equals(Ref<System::Object> other) const;
    bool EqualsValue(const DoubleValue& other) const;
    int32_t GetHashCode() const;
    Ref<System::String> ToString() const;
};

struct FloatValue
{
    SCRIPT_STRUCT(FloatValue);
    float value;

    FloatValue() = default;
    FloatValue(float v) : value(v) {}
    operator float() const { return value; }
    bool Equals(Ref<System::Object> other) const;
    bool EqualsValue(const FloatValue& other) const;
    int32_t GetHashCode() const;
    Ref<System::String> ToString() const;
};

struct IntValue
{
    SCRIPT_STRUCT(IntValue);
    int32_t value;

    IntValue() = default;
    IntValue(int32_t v) : value(v) {}
    operator int32_t() const { return value; }
    bool Equals(Ref<System::Object> other) const;
    bool EqualsValue(const IntValue& other) const { return value == other.value; }
    int32_t GetHashCode() const { return value; }
    Ref<System::String> ToString() const;
};

struct TextValue
{
    SCRIPT_STRUCT(TextValue);
    Ref<System::String> value;

    TextValue() = default;
    TextValue(Ref<System::String> v) : value(v) {}
    operator Ref<System::String>() const { return value; }
    bool Equals(Ref<System::Object> other) const;
    bool EqualsValue(const TextValue& other) const;
    int32_t GetHashCode() const; // 0 for null
    Ref<System::String> ToString() const;
};

struct Vector2Value
{
    SCRIPT_STRUCT(Vector2Value);
    QuellinEngine::Vector2 value;

    Vector2Value() = default;
    Vector2Value(QuellinEngine::Vector2 v) : value(v) {}
    operator QuellinEngine::Vector2() const { return value; }
    bool Equals(Ref<System::Object> other) const;
    bool EqualsValue(const Vector2Value& other) const { return value.EqualsValue(other.value); }
    int32_t GetHashCode() const { return value.GetHashCode(); }
    Ref<System::String> ToString() const { return value.ToString(); }
};

struct Vector3Value
{
    SCRIPT_STRUCT(Vector3Value);
    QuellinEngine::Vector3 value;

    Vector3Value() = default;
    Vector3Value(QuellinEngine::Vector3 v) : value(v) {}
    operator QuellinEngine::Vector3() const { return value; }
    bool Equals(Ref<System::Object> other) const;
    bool EqualsValue(const Vector3Value& other) const { return value.EqualsValue(other.value); }
    int32_t GetHashCode() const { return value.GetHashCode(); }
    Ref<System::String> ToString() const { return value.ToString(); }
};
} // namespace Game
