#include "Game/Foundation/ShortGuid.h"

#include "scriptrt/Box.h"
#include "scriptrt/Convert.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ShortGuid, "Game", SCRIPT_FIELD(_guid), SCRIPT_FIELD(_value), SCRIPT_STATIC_FIELD(Empty),
               SCRIPT_METHOD_SIG(ctor, void(Game::Ref<System::String>)), SCRIPT_METHOD_SIG(ctor, void(System::Guid)),
               SCRIPT_METHOD(NewGuid), SCRIPT_PROPERTY(Guid), SCRIPT_PROPERTY(Value),
               SCRIPT_METHOD_SIG(Encode, Game::Ref<System::String>(System::Guid)),
               SCRIPT_METHOD_SIG(Encode, Game::Ref<System::String>(Game::Ref<System::String>)), SCRIPT_METHOD(Decode),
               SCRIPT_METHOD(Equals), SCRIPT_METHOD(GetHashCode), SCRIPT_METHOD(ToString), SCRIPT_METHOD(op_Equality),
               SCRIPT_METHOD(op_Inequality));

namespace Game
{
ShortGuidStatics& ShortGuid::S()
{
    static ShortGuidStatics s{FromGuid(System::Guid{})};
    return s;
}

void ShortGuid::ctor(Ref<System::String> value)
{
    _guid = Decode(value);
    _value = value;
}

void ShortGuid::ctor(System::Guid guid)
{
    _guid = guid;
    _value = Encode(guid);
}

ShortGuid ShortGuid::FromText(Ref<System::String> value)
{
    ShortGuid s{};
    s.ctor(value);
    return s;
}

ShortGuid ShortGuid::FromGuid(System::Guid guid)
{
    ShortGuid s{};
    s.ctor(guid);
    return s;
}

ShortGuid ShortGuid::NewGuid()
{
    return FromGuid(System::Guid::NewGuid());
}

void ShortGuid::set_Guid(System::Guid guid)
{
    if (guid == _guid)
        return;
    _guid = guid;
    _value = Encode(guid);
}

void ShortGuid::set_Value(Ref<System::String> value)
{
    if (System::String::CompareOrdinal(value, _value) == 0)
        return;
    _guid = Decode(value);
    _value = value;
}

Ref<System::String> ShortGuid::Encode(System::Guid guid)
{
    Ref<System::String> text = System::Convert::ToBase64String(guid.ToByteArray());
    return text->Replace(u'/', u'_')->Replace(u'+', u'-')->Substring(0, 22);
}

Ref<System::String> ShortGuid::Encode(Ref<System::String> guidText)
{
    return Encode(System::Guid::Parse(guidText));
}

System::Guid ShortGuid::Decode(Ref<System::String> value)
{
    Ref<System::String> text = System::String::Concat(value->Replace(u'_', u'/')->Replace(u'-', u'+'), "=="_s);
    Ref<scriptrt::Array<uint8_t>> bytes = System::Convert::FromBase64String(text);
    if (bytes->get_Length() != 16)
        scriptrt::RaiseFormat("The text is not a short GUID.");
    return System::Guid::FromBytes(bytes->data());
}

bool ShortGuid::Equals(Ref<System::Object> other) const
{
    System::Object* o = other.object();
    if (o == nullptr)
        return false;
    if (o->GetClassInfo() == Class())
        return scriptrt::Unbox<ShortGuid>(other)._guid == _guid;
    if (o->GetClassInfo() == System::Guid::Class())
        return scriptrt::Unbox<System::Guid>(other) == _guid;
    if (scriptrt::Is<System::String>(other))
        return FromText(scriptrt::Ref<System::String>(static_cast<System::String*>(o)))._guid == _guid;
    return false;
}
} // namespace Game
