#pragma once
// QuellinEngine.JsonUtility: script objects to JSON text and back. A document is one JSON object
// with one member per serializable field (public fields and those marked [SerializeField]), base
// classes first, in declaration order.
//
//     Ref<System::String> text = JsonUtility::ToJson(settings, true);     // four blanks per level
//     Ref<Settings> copy = JsonUtility::FromJson<Settings>(text);         // a new Settings
//
// ToJson of null is ""; engine objects other than behaviours and scriptable objects raise
// ArgumentException. FromJson of null or "" is null; a text that is not a JSON object raises
// ArgumentException with the parse error; a null type raises ArgumentNullException; abstract and
// engine-object types raise ArgumentException.
#include "scriptrt/Corlib.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
using scriptrt::Ref;

class JsonUtility : public System::Object
{
    SCRIPT_CLASS(JsonUtility, System::Object);

public:
    static Ref<System::String> ToJson(Ref<System::Object> obj) { return ToJson(obj, false); }
    static Ref<System::String> ToJson(Ref<System::Object> obj, bool prettyPrint);
    static Ref<System::Object> FromJson(Ref<System::String> json, Ref<System::Type> type);
    template<class T>
    static Ref<T> FromJson(Ref<System::String> json)
    {
        return scriptrt::Cast<T>(FromJson(json, scriptrt::typeof<T>()));
    }
};
} // namespace QuellinEngine
