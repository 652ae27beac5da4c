#pragma once
// SerializedClassLookup: the native classes behind the class identifiers a serialized file
// stores. The format layer reads identifiers but knows no classes; the object model's type
// registry installs these answers when it is created (TypeManager::InitializeGlobal) and removes
// them when it goes. Until then no stored class has a native class.
//
//     if (const SerializedClassLookup* classes = GetSerializedClassLookup())
//         if (const RTTI* type = classes->find(classID)) ...   // the registered class of the id
//
// Installed and removed on the main thread while no file is read; read from any thread.

#include <cstdint>

struct RTTI;

struct SerializedClassLookup
{
    // The registered class of a persistent class identifier; null when no class has it.
    const RTTI* (*find)(int32_t classID);
    // The shared placeholder record of an identifier no class has; never null.
    const RTTI* (*findUnregistered)(int32_t classID);
    const char* (*className)(const RTTI* type);
    // Whether objects of the class can be produced (the built-in types and Object cannot).
    bool (*canProduce)(const RTTI* type);
};

// Null removes the lookup.
void SetSerializedClassLookup(const SerializedClassLookup* lookup);
// The installed lookup, or null.
const SerializedClassLookup* GetSerializedClassLookup();
