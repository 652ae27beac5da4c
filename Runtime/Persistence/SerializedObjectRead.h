#pragma once
// ReadSerializedObject: reads one engine object's data out of an open serialized file (the format
// layer's SerializedFile::ReadObject, through an adapter that lets it reach the object).
//
//     int32_t classID; ScriptTypeReference script; int32_t label;
//     if (file->GetObjectInfo(pathID, classID, script, label))
//     {
//         Object* object = Object::Produce(TypeManager::Get().ClassIDToRTTI(classID), 0, label, mode);
//         ReadSerializedObject(*file, pathID, 1, true, nullptr, nullptr, *object);
//     }
//
// The scripting layer names the script of a script behaviour for the layout-mismatch report
// (SetSerializedScriptNameFunction); without it the report says the script is unknown.

#include <cstdint>

class EngineString;
class Object;
class SerializedFile;
class TypeTree;

// Read mode 1: loaded by the persistent manager. False when the file does not hold the object, or
// its bytes could not all be had: the object then holds zeros or defaults (SerializedFile::ReadObject).
bool ReadSerializedObject(SerializedFile& file, int64_t pathID, int32_t readMode, bool makePersistent,
                          const TypeTree** outTree, bool* outReadWithTypeTree, Object& object);

// Names the script of a script behaviour ("Namespace.Class"); false when unknown. Null removes it.
typedef bool SerializedScriptNameFunction(Object& behaviour, EngineString& outName);
void SetSerializedScriptNameFunction(SerializedScriptNameFunction* function);
