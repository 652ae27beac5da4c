#pragma once
// A GUID with its 22-character text form: the GUID's 16 bytes in Base64 with the URL-safe
// alphabet ("-" and "_") and no padding. Both parts stay in step whichever one is set.
//
//     ShortGuid id = ShortGuid::NewGuid();
//     Ref<String> text = id.get_Value();                  // e.g. "4AQlP4lP0xGaDAMF6CwzAQ"
//     ShortGuid back = ShortGuid::FromText(text);         // back.get_Guid() == id.get_Guid()
#include "scriptrt/Guid.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

struct ShortGuidStatics;

struct ShortGuid
{
    SCRIPT_STRUCT(ShortGuid);

    static ShortGuidStatics& S();

    void ctor(Ref<System::String> value); // FormatException when the text is not a short GUID
    void ctor(System::Guid guid);
    static ShortGuid FromText(Ref<System::String> value);
    static ShortGuid FromGuid(System::Guid guid);
    static ShortGuid NewGuid();

    System::Guid get_Guid() const { return _guid; }
    void set_Guid(System::Guid guid);
    Ref<System::String> get_Value() const { return _value; }
    void set_Value(Ref<System::String> value);

    static Ref<System::String> Encode(System::Guid guid);
    static Ref<System::String> Encode(Ref<System::String> guidText); // any of the GUID text forms
    static System::Guid Decode(Ref<System::String> value);

    // A ShortGuid or a GUID compares GUIDs; a text compares with its decoded GUID; else false.
    bool Equals(Ref<System::Object> other) const;
    int32_t GetHashCode() const { return _guid.GetHashCode(); }
    Ref<System::String> ToString() const { return _value; }
    static bool op_Equality(ShortGuid a, ShortGuid b) { return a._guid == b._guid; }
    static bool op_Inequality(ShortGuid a, ShortGuid b) { return !(a._guid == b._guid); }

    System::Guid _guid;
    Ref<System::String> _value;
};

struct ShortGuidStatics
{
    ShortGuid Empty; // of the all-zero GUID
};
} // namespace Game
