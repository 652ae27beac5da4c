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

#include <cstdint>
#include <string>

#include "Runtime/Serialize/Json/JsonTempAllocator.h"

class Object;

// Overwrites the fields of `object` that `node` (a JSON object) names. Members keep the
// serialized names ("m_Version", "usesOnMouseEvents"); a member no field reads, or a value of the
// wrong kind, gives "<where>: <member path>: <reason>" and leaves the object unchanged.
// `flags`: the transfer options of the fill (kIgnoreHierarchyLinks for game objects and
// components, whose links belong to the engine).
std::string FillObjectFromJson(Object& object, const JsonValue& node, const std::string& where, uint32_t flags);

// Reads `sourceFolder`/engine/*.json and writes into `outFolder` "globalgamemanagers" (each
// registered global manager at its table index + 1), "globalgamemanagers.assets" and
// "sharedassets0.assets" (preload data at local identifier 1), and for the build's scene N
// ("Assets/Scenes/Boot.quellin") "levelN" from `sourceFolder`/scenes/Boot.json with
// "sharedassetsN.assets". A scene source lists game objects by name, each with "active" and
// "children"; the engine makes them with their transforms, and each object is stored under a
// local identifier hashed from its path in the source ("Boot/Main", "Boot/Main#Transform#0"), so
// rebuilds are byte-identical. Needs the engine started (classes numbered, manager table).
// Returns the error text, empty on success.
std::string BuildContentFolder(const std::string& sourceFolder, const std::string& outFolder);
