#pragma once
// ContentBuilder: turns the text sources of the data folder (Content/engine/*.json) into the
// serialized files the player reads. Each global manager is made through the object model with
// its reset values, then the members a source names overwrite its fields, found through the
// class's own type tree and read through the JSON read transfer; no awake runs. Tools only: the
// player never links this.
//
//     std::string error = BuildContentFolder("Content", "build/Data");   // empty on success
//
//     std::string error = FillObjectFromJson(*manager, root, "PlayerSettings.json");
//
// A failed build leaves the output folder as it was: everything is written into a temporary
// folder beside it, which replaces the output only once every file is written.

#include <string>

#include "Runtime/Serialize/Json/JsonTempAllocator.h"

class Object;

// Overwrites the fields of `object` that `node` (a JSON object) names. Members keep the
// serialized names ("m_Version", "usesOnMouseEvents"); a member no field reads, or a value of the
// wrong kind, gives "<where>: <member path>: <reason>" and leaves the object unchanged.
std::string FillObjectFromJson(Object& object, const JsonValue& node, const std::string& where);

// Reads `sourceFolder`/engine/*.json and writes into `outFolder` "globalgamemanagers" (each
// registered global manager at its table index + 1), "globalgamemanagers.assets" and
// "sharedassets0.assets" (preload data at local identifier 1). Needs the engine started (classes
// numbered, manager table). Returns the error text, empty on success.
std::string BuildContentFolder(const std::string& sourceFolder, const std::string& outFolder);
