#pragma once
// JsonHelper: the game's front end to the JSON mapper (player entries, network messages, save
// slots, view models). The game-value converters are registered with the mapper the first time
// any operation here runs.
//
//     Ref<String> text = JsonHelper::ToJson(captain);                 // {"name":"Ann","cost":{"v":50},...}
//     Ref<ShipExtraData> back = JsonHelper::FromJson<ShipExtraData>(text);
//     JsonHelper::FromJsonLike(existing, text);                       // fills an existing object
//     JsonHelper::Populate(model, members);                           // member name -> JSON text
//     Ref<String> wrapped = JsonHelper::ArrayToJson(entries);         // {"items":[...]}, engine JSON
//     auto entries = JsonHelper::ArrayFromJson<Entry>(wrapped);
//     JsonHelper::CopyMembers(target, source);                        // every member the mapper sees
//
// Malformed JSON and type mismatches raise the mapper's JsonException or the class library's
// error; nothing is caught here. ArrayToJson and ArrayFromJson go through the engine's JsonUtility,
// so their elements follow its rules (serializable classes, public fields).
#include <cstdint>

#include "Game/Foundation/GameGenerics.h"
#include "Kits/Packages/JsonMapper/JsonMapper.h"
#include "ScriptAPI/JsonUtility.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

// The wrapper ArrayToJson writes: a record whose only member is the array ("JsonArrayWrapper`1").
const scriptrt::ClassInfo* JsonArrayWrapperDefinition();
template<class T>
class JsonArrayWrapper : public System::Object
{
    SCRIPT_CLASS_TEMPLATE(JsonArrayWrapper, System::Object);
    GAME_GENERIC_CLASS("JsonArrayWrapper`1", &JsonArrayWrapperDefinition, (T), SCRIPT_FIELD(items),
                       SCRIPT_SERIALIZABLE);

public:
    Ref<scriptrt::Array<T>> items;
};

class JsonHelper : public System::Object
{
    SCRIPT_CLASS(JsonHelper, System::Object);

public:
    using Bytes = Ref<scriptrt::Array<uint8_t>>;
    using MemberTexts = Ref<System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::String>>>;

    static Ref<System::String> ToJson(Ref<System::Object> value);
    static Ref<System::Object> FromJson(Ref<System::String> json, Ref<System::Type> type);
    template<class T>
    static Ref<T> FromJson(Ref<System::String> json)
    {
        return scriptrt::Cast<T>(FromJson(json, scriptrt::typeof<T>()));
    }
    // Reads the JSON object text into the existing target and returns the target.
    static Ref<System::Object> FromJsonLike(Ref<System::Object> target, Ref<System::String> json);
    static Bytes ToJsonBytes(Ref<System::Object> value);
    static Bytes TextToBytes(Ref<System::String> text);
    static Ref<System::String> BytesToText(Bytes bytes);
    // For each (name, JSON text): the first public member of that name; a field or property is set
    // from the text parsed to its type; no such member (or one marked [JsonIgnore]) is skipped
    // silently; another kind of member logs PopulateWrongMember and is skipped.
    static void Populate(Ref<System::Object> target, MemberTexts members);
    // A JSON object of the members the mapper sees, each written by its value's run-time type.
    static Ref<System::String> ToJsonByMembers(Ref<System::Object> value);

    template<class T>
    static Ref<System::String> ArrayToJson(Ref<scriptrt::Array<T>> array)
    {
        auto wrapper = JsonArrayWrapper<T>::New();
        wrapper->items = array;
        return QuellinEngine::JsonUtility::ToJson(wrapper);
    }
    // A text that yields no wrapper raises NullReferenceException.
    template<class T>
    static Ref<scriptrt::Array<T>> ArrayFromJson(Ref<System::String> json)
    {
        return QuellinEngine::JsonUtility::FromJson<JsonArrayWrapper<T>>(json)->items;
    }
    // The named member's value (the reflection utility's read) cast to T; null when it is null or
    // the object has no such member.
    template<class T>
    static Ref<T> ReadMember(Ref<System::String> name, Ref<System::Object> object)
    {
        return scriptrt::Cast<T>(MemberValue(name, object));
    }
    // Every member the mapper sees, from source to target. Null raises NullReferenceException;
    // objects of different types log CopyTypeMismatch and nothing is copied.
    template<class T>
    static void CopyMembers(Ref<T> target, Ref<T> source)
    {
        CopyMemberValues(Ref<System::Object>(target.object()), Ref<System::Object>(source.object()));
    }

    static Ref<System::Object> MemberValue(Ref<System::String> name, Ref<System::Object> object);
    static void CopyMemberValues(Ref<System::Object> target, Ref<System::Object> source);

    // The fixed log texts.
    static Ref<System::String> PopulateWrongMember();
    static Ref<System::String> CopyTypeMismatch();
};
} // namespace Game
