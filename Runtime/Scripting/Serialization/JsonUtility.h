#pragma once
// JsonUtility: script objects to JSON text and back, the native side of the script API's
// QuellinEngine.JsonUtility. A document is one JSON object with one member per serialized field
// of the object's class, base-class fields first, in declaration order:
//
//     EngineString text;
//     JsonUtility::ToJson(object, text, false, 0);            // {"count":3,"speed":0.5,...}
//
//     EngineString error;
//     std::vector<char> buffer(text.begin(), text.end()); buffer.push_back('\0');
//     ScriptingObjectPtr copy = JsonUtility::FromJsonNew(buffer.data(), klass, error, 0);
//     if (copy == nullptr) ...                                 // error: "JSON parse error: ..."
//
// Reading parses the text in place (the buffer is overwritten) before any object is made, so a
// text that does not parse, or whose root is not an object, gives the error and no object.
// Members are matched to fields by name; fields without a member keep their constructor's value.
// Both directions build the class's field-command list for the call and take no lock.

#include <cstdint>

#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Scripting/ScriptingApi.h"

class JsonUtility
{
public:
    // Writes the object's serialized fields into output: compact, or four blanks per level when
    // prettyPrint. A null object leaves output unchanged. options: the transfer options (the
    // script API passes 0; 0x4000 is always added).
    static void ToJson(ScriptingObjectPtr object, EngineString& output, bool prettyPrint, uint32_t options);

    // A new object of klass (its default constructor run) filled from the NUL-terminated text,
    // which is modified. Null, with error set to "JSON parse error: <text>" or "JSON must
    // represent an object type.", when the text does not parse into an object.
    static ScriptingObjectPtr FromJsonNew(char* text, ScriptingClassPtr klass, EngineString& error, uint32_t options);

    // The same read into an existing object. False, with the error set, when the text does not
    // parse into an object or the object is null; true otherwise.
    static bool FromJsonOverwrite(char* text, ScriptingObjectPtr object, EngineString& error, uint32_t options);
};

// Registers the JSON module with the engine's module registry: its initialisation adds the JSON
// command-list builders to the script caches built afterwards, its clean-up removes them.
void RegisterModule_JSONSerialize();
