#pragma once
// The reflection-based JSON mapper: script objects to JSON text and back through the runtime's
// metadata, with converters chosen by type.
//
//     Ref<String> text = JsonMapper::ToJson(fleet);                 // {"name":"Home","ships":[...]}
//     Ref<Fleet> copy = JsonMapper::ToObject<Fleet>(text);          // a new Fleet
//     JsonMapper::Populate(existing, text);                         // members of an existing object
//     JsonMapper::RegisterConverter(MyConverter::New());            // MyValue now reads and writes through it
//
// What it maps: public instance fields and public properties (read through the getter when
// written, set through the setter when read; properties without a setter are skipped on reading),
// base classes first; fields marked [JsonIgnore] are left out both ways. Values: bool, char (a
// one-character text), the integer kinds, float and double, strings, enumerations (written as their
// number, read from a number or a name), DateTime (ISO 8601 text, "O" form, kind kept), Nullable,
// structs (their fields), arrays of rank 1, List`1, Dictionary`2 with string keys (a JSON object)
// and classes; a member typed Object or a base class is written by its value's run-time type and
// read as a boxed number, bool, string, Dictionary<String,Object> or List<Object>. Null is null.
// Unknown member names in a text are skipped.
//
// Failures raise JsonException (with the character position when a text is read): malformed
// text, a token of the wrong kind for a member (a fraction for an int, a string for a bool, null
// for a value type), numbers out of a member's range, types it cannot create (interfaces,
// abstract classes), nesting deeper than kMaxDepth both ways (a reference cycle included).
// Exceptions raised by converters, constructors and property accessors pass through unchanged.
#include "Kits/Packages/JsonMapper/JsonTokens.h"
#include "scriptrt/Attributes.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/TypeOf.h"

namespace JsonMapping
{

// Leaves a field out of the mapper's member list.
class JsonIgnoreAttribute : public System::Attribute
{
    SCRIPT_CLASS(JsonIgnoreAttribute, System::Attribute);

public:
    void ctor() {}
};

// Base of the converters: a converter reads and writes the values of one type (and, for classes,
// of the classes derived from it) in a form of its own. The mapper calls Read with the reader on
// the value's first token; Read must leave the reader on the value's last token. Converters hold
// no state. The three operations are virtual; the base raises NotSupportedException.
class JsonConverterBase : public System::Object
{
    SCRIPT_CLASS(JsonConverterBase, System::Object);

public:
    virtual Ref<System::Type> get_ConvertedType();
    virtual void Write(Ref<System::Object> value, Ref<JsonWriter> writer);
    virtual Ref<System::Object> Read(Ref<JsonReader> reader);

    // Reads tokens while the current one is not the end of an object; the reader fails at the end
    // of the input, so a truncated object raises JsonException instead of looping.
    static void SkipToObjectEnd(Ref<JsonReader> reader);
};

class JsonMapper : public System::Object
{
    SCRIPT_CLASS(JsonMapper, System::Object);

public:
    static Ref<System::String> ToJson(Ref<System::Object> value);
    static void ToJson(Ref<System::Object> value, Ref<JsonWriter> writer);
    // A new object (or boxed value) of `type` from the text; null for a JSON null of a reference type.
    static Ref<System::Object> ToObject(Ref<System::String> json, Ref<System::Type> type);
    // The value that starts at the reader's next token; the reader is left on its last token.
    static Ref<System::Object> ReadValue(Ref<JsonReader> reader, Ref<System::Type> type);
    template<class T>
    static Ref<T> ToObject(Ref<System::String> json)
    {
        return scriptrt::Cast<T>(ToObject(json, scriptrt::typeof<T>()));
    }
    // Sets the members of `target` from the JSON object text; nested values are created anew.
    static void Populate(Ref<System::Object> target, Ref<System::String> json);

    // Values of the converter's type are written and read through it from now on; a later
    // converter of the same type replaces the earlier one.
    static void RegisterConverter(Ref<JsonConverterBase> converter);
    static void UnregisterConverter(Ref<System::Type> type);
    static Ref<JsonConverterBase> ConverterFor(Ref<System::Type> type);

    // The members the mapper maps for a type: FieldInfo and PropertyInfo objects, base classes first.
    static Ref<scriptrt::Array<Ref<System::Reflection::MemberInfo>>> GetMembers(Ref<System::Type> type);

    struct Statics
    {
        // Keeps the registered converters alive; lookups go through a native table.
        Ref<System::Collections::Generic::List<Ref<JsonConverterBase>>> converters;
    };
    static Statics& S();
};
} // namespace JsonMapping
