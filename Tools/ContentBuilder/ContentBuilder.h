#pragma once
// ContentBuilder: turns the text sources of the data folder (Content/engine/*.json, scenes and
// text resources) into the serialized files the player reads. Each global manager is made through the object model with
// its reset values, then the members a source names overwrite its fields, found through the
// class's own type tree and read through the JSON read transfer; no awake runs. Tools only: the
// player never links this.
//
//     std::string error = BuildContentFolder("Content", "build/Data");   // empty on success
//
//     std::string error = FillObjectFromJson(*manager, root, "PlayerSettings.json");
//
//     std::string listing;
//     std::string error = DumpContentFolder("build/Data", listing);     // what --dump prints
//
// A failed build leaves the output folder as it was: everything is written into a temporary
// folder beside it, which replaces the output only once every file is written.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/Json/JsonTempAllocator.h"

class Object;

// Overwrites the fields of `object` that `node` (a JSON object) names. Members keep the
// serialized names ("m_Version", "usesOnMouseEvents"); a member no field reads, or a value of the
// wrong kind, gives "<where>: <member path>: <reason>" and leaves the object unchanged.
// `flags`: the transfer options of the fill (kIgnoreHierarchyLinks for game objects and
// components, whose links belong to the engine). `stored`, when given, receives the filled data
// the object was read back from: what its binary write with `flags` gives, ready for the writer
// (its block is reused; on an error it is left empty).
std::string FillObjectFromJson(Object& object, const JsonValue& node, const std::string& where, uint32_t flags,
                               dynamic_array<uint8_t>* stored = nullptr);

// A JSON array of compound elements gives each element's members over a default-made element of
// its type, when one is registered under the element's type name ("QualitySetting"): a member the
// source leaves out keeps the class's default. Unregistered element types start from zero values.
// `write` empties `bytes` and writes one default element into it with the fill's transfer flags.
using DefaultElementWriter = bool (*)(dynamic_array<uint8_t>& bytes, uint32_t flags);
void RegisterDefaultArrayElement(const char* typeName, DefaultElementWriter write);

// While an AssetReferenceScope lives on this thread, a fill takes a reference member given as text
// ("m_Material": "@asset:physics/ice"): the resolver receives the text and the class the member
// holds ("PhysicMaterial") and gives the object's instance identifier, or false with the reason
// the message shows. Without a scope such text is refused.
using AssetReferenceResolver = std::function<bool(const std::string& text, const std::string& className,
                                                  int32_t& instanceID, std::string& reason)>;
class AssetReferenceScope
{
public:
    explicit AssetReferenceScope(AssetReferenceResolver resolver);
    ~AssetReferenceScope();
    AssetReferenceScope(const AssetReferenceScope&) = delete;
    AssetReferenceScope& operator=(const AssetReferenceScope&) = delete;

private:
    AssetReferenceResolver m_Resolver;
    const AssetReferenceResolver* m_Previous;
};
const AssetReferenceResolver* CurrentAssetReferenceResolver();

class SerializedFileWriter;
// Adds the object's stored bytes to `writer` at `localID`, every reference to an object of
// `localIDs` (instance identifier -> local identifier) rewritten to point into the same file.
// Returns the error text, empty on success.
std::string AddWithLocalReferences(Object& object, int64_t localID, const std::map<int32_t, int64_t>& localIDs,
                                   SerializedFileWriter& writer);

// Runs every source kind ContentKinds.cpp lists, in that order (ContentKind.h; the grammar of each
// in docs/content.md), then writes the files. In short: reads `sourceFolder`/engine/*.json and
// writes into `outFolder` "globalgamemanagers" (each registered global manager at its table
// index + 1), "globalgamemanagers.assets" and
// "sharedassets0.assets" (preload data at local identifier 1), and for the build's scene N
// ("Assets/Scenes/Boot.quellin") "levelN" from `sourceFolder`/scenes/Boot.json with
// "sharedassetsN.assets". A scene source lists game objects by name, each with "active",
// "children" and "components"; the engine makes them with their transforms, and each object is
// stored under a local identifier hashed from its path in the source ("Boot/Main",
// "Boot/Main#Transform#0"), so rebuilds are byte-identical. A component names a script behaviour
// by class ({"script": "Game.Loader"}): the class must be a behaviour in one of the images the
// code manager's source lists; its script asset goes into "globalgamemanagers.assets" (one per
// class), the code manager lists it, and the scene refers to it there.
// An object may also give its "tag" and "layer" (by the names engine/TagManager.json declares)
// and its local "position", "rotation" (Euler degrees) and "scale"; a behaviour its "fields" by
// their reflected names (see ScriptFieldSource.h), references among them naming an object or
// component of the scene ("@scene:/Root/Child#Transform"), a prefab ("@prefab:name", or
// "@prefab:name:/Root/Child#Game.X" inside it) or a resource prefab ("@resource:fleets/groupa").
// Prefabs are the scene form with one root: Content/prefabs/**/*.json, named by their path there
// without extension, are stored in "sharedassets0.assets"; Content/resources/**/*.json in
// "resources.assets", which the resource manager indexes under the lower-case path with the
// prefab's objects and scripts as its dependencies. Prefab objects are numbered under
// "prefab:<name>/". The names contract's "gameState"."scene" section (tags, the twelve layers'
// numbers and names) must agree with the tag manager's source.
// Objects nest at most kMaxSceneDepth levels (a root is level 1): every change of a transform
// walks its ancestors, so the bound keeps a build's time proportional to its sources; a deeper
// scene is refused, naming the file and the "children" member past the bound.
// Every image (.png, .jpg) of `sourceFolder`/art, with its optional settings beside it
// (ArtSource.h), becomes a texture in "sharedassets0.assets" that script fields name as
// "@asset:art/<path without extension>"; images under `sourceFolder`/resources go into
// "resources.assets", indexed under their lower-case paths. A streamed texture's image goes into
// "<file>.resS" beside the file that holds it. A .json there listing six "faces" makes a cubemap.
// Every `sourceFolder`/physics/**/*.json becomes a physic material in "sharedassets0.assets"
// (PhysicMaterialSource.h), which engine components' reference members ("m_Material") and the
// physics manager's "m_DefaultMaterial" name as "@asset:physics/<path without extension>".
// Every text file (.csv, .txt, .json, .xml) below `sourceFolder`/lists becomes a text asset in
// "resources.assets", named by its file's stem, which the resource manager indexes under
// "lists/" + its path in the folder without extension, lower case ("lists/captains"); the names
// contract ("contract/names.json", part of every data set) names each list the game reads in its
// "lists" section; each must be there and agree. Text must be UTF-8 without zero bytes.
// Messages quote outside text (names, members, paths) cut to kMessageQuoteLimit bytes.
// Needs the engine started (classes numbered, manager table, the script images for scenes that
// name scripts). Returns the error text, empty on success.
constexpr size_t kMaxSceneDepth = 1000;
std::string BuildContentFolder(const std::string& sourceFolder, const std::string& outFolder);

// Reads one scene source as a build reads Content/scenes/*.json (objects, tags, layers, poses,
// behaviours and their field values, references within the scene) and writes its level into
// memory, touching no folder: what the scene checks and the fuzz target run. Behaviour classes
// come from "QuellinEngine.dll" and "Assembly-CSharp.dll"; tags and layers from the loaded tag
// manager (the engine's built-in ones when none is loaded). `levelBytes`, when given, receives
// the written level's size. Returns the error text, empty on success.
std::string BuildSceneSource(const std::string& text, const std::string& where, size_t* levelBytes = nullptr);

// The prefabs of an asset bundle: prefab sources (the scene form with one root, as Content/prefabs
// holds; `sources` gives each prefab's name and file) built and written into `writer`, their
// objects numbered under "prefab:<name>/", references resolved among these prefabs; scripts that
// behaviours name are referred to in "globalgamemanagers.assets". `out` receives each prefab's
// objects, root first, as instance identifiers, and `localIDs` where each is stored. The objects
// live as long as `keep`. Returns the error text, empty on success.
struct BundlePrefab
{
    std::string name;
    std::vector<int32_t> objects;
};
std::string WriteBundlePrefabs(const std::vector<std::pair<std::string, std::string>>& sources,
                               SerializedFileWriter& writer, std::vector<BundlePrefab>& out,
                               std::map<int32_t, int64_t>& localIDs, std::shared_ptr<void>& keep);

// One object of a written file as the runtime reader finds it: its local identifier, stored
// class identifier and data bytes.
struct StoredObjectRecord
{
    int64_t localID = 0;
    int32_t classID = 0;
    std::vector<uint8_t> bytes;
};
struct StoredFileInfo
{
    int32_t targetPlatform = 0;
    bool typeTrees = false;
    std::vector<std::string> externals;
};
// Opens `path` with the runtime's serialized-file reader and appends its objects in file order.
// Returns the error text, empty on success.
std::string ReadStoredObjects(const std::string& path, std::vector<StoredObjectRecord>& out,
                              StoredFileInfo* info = nullptr);

// The readable listing of stored bytes, read with the class's own layout: a header line
// "  object <local id>: <class> (class <id>, <n> bytes)", then one line per field,
// "    <member path> = <JSON value>" (member paths as the sources write them, "a.b[2].c"; arrays
// of plain values inline; references as {"m_FileID": f, "m_PathID": p}). An error (unknown
// class, data the layout does not cover exactly) is returned; the listing may be partial then.
std::string ListStoredObject(int64_t localID, int32_t classID, const std::vector<uint8_t>& bytes, std::string& listing);
// The same for an object in memory (as its binary write stores it), local identifier 0.
std::string ListObject(Object& object, std::string& listing);

// Every file of `folder`, by name: a line "<file>: <n> objects, platform <p>", its externals,
// then each object as ListStoredObject lists it. Returns the error text, empty on success.
std::string DumpContentFolder(const std::string& folder, std::string& listing);
