#include "Game/Foundation/GameValues.h"

#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
namespace
{
// Equals(object): a box of the same game-value type holding an equal value.
template<class T>
bool SameBoxedValue(const T& self, Ref<System::Object> other)
{
    System::Object* o = other.object();
    if (o == nullptr || o->GetClassInfo() != T::Class())
        return false;
    return self.EqualsValue(scriptrt::Unbox<T>(other));
}

// The plain value's own text and hash, as its box gives them.
template<class P>
Ref<System::String> PlainText(P value)
{
    return scriptrt::Box(value)->ToString();
}
template<class P>
int32_t PlainHash(P value)
{
    return scriptrt::Box(value)->GetHashCode();
}
} // namespace

bool BoolValue::Equals(Ref<System::Object> other) const
{
    return SameBoxedValue(*this, other);
}
int32_t BoolValue::GetHashCode() const
{
    return PlainHash(value);
}
Ref<System::String> BoolValue::ToString() const
{
    return PlainText(value);
}

bool DoubleValue::Equals(Ref<System::Object> other) const
{
    return SameBoxedValue(*this, other);
}
bool DoubleValue::EqualsValue(const DoubleValue& other) const
{
    // As Double.Equals: NaN equals NaN, and 0 equals -0.
    return value == other.value || (value != value && other.value != other.value);
}
int32_t DoubleValue::GetHashCode() const
{
    return PlainHash(value);
}
Ref<System::String> DoubleValue::ToString() const
{
    return PlainText(value);
}

bool FloatValue::Equals(Ref<System::Object> other) const
{
    return SameBoxedValue(*this, other);
}
bool FloatValue::EqualsValue(const FloatValue& other) const
{
    return value == other.value || (value != value && other.value != other.value);
}
int32_t FloatValue::GetHashCode() const
{
    return PlainHash(value);
}
Ref<System::String> FloatValue::ToString() const
{
    return PlainText(value);
}

bool IntValue::Equals(Ref<System::Object> other) const
{
    return SameBoxedValue(*this, other);
}
Ref<System::String> IntValue::ToString() const
{
    return PlainText(value);
}

bool TextValue::Equals(Ref<System::Object> other) const
{
    return SameBoxedValue(*this, other);
}
bool TextValue::EqualsValue(const TextValue& other) const
{
    return System::String::Equals(value, other.value);
}
int32_t TextValue::GetHashCode() const
{
    return value == nullptr ? 0 : value->GetHashCode();
}
Ref<System::String> TextValue::ToString() const
{
    return value == nullptr ? System::String::Empty() : value;
}

bool Vector2Value::Equals(Ref<System::Object> other) const
{
    return SameBoxedValue(*this, other);
}
bool Vector3Value::Equals(Ref<System::Object> other) const
{
    return SameBoxedValue(*this, other);
}
} // namespace Game

#define GAME_VALUE_MEMBERS \
    SCRIPT_FIELD(value), SCRIPT_METHOD(Equals), SCRIPT_METHOD(GetHashCode), SCRIPT_METHOD(ToString), SCRIPT_SERIALIZABLE
SCRIPT_REFLECT(Game::BoolValue, "Game", GAME_VALUE_MEMBERS);
SCRIPT_REFLECT(Game::DoubleValue, "Game", GAME_VALUE_MEMBERS);
SCRIPT_REFLECT(Game::FloatValue, "Game", GAME_VALUE_MEMBERS);
SCRIPT_REFLECT(Game::IntValue, "Game", GAME_VALUE_MEMBERS);
SCRIPT_REFLECT(Game::TextValue, "Game", GAME_VALUE_MEMBERS);
SCRIPT_REFLECT(Game::Vector2Value, "Game", GAME_VALUE_MEMBERS);
SCRIPT_REFLECT(Game::Vector3Value, "Game", GAME_VALUE_MEMBERS);
