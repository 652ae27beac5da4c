#pragma once
// SceneBuilder: the scene form (game objects by name, with their components, children, poses and
// behaviour fields) made into engine objects, and the asset file those objects are written into.
// Prefabs, scenes and asset bundles read this form; the shared asset files of a build
// ("sharedassets0.assets", "resources.assets") are SceneBuilders too, holding the assets every
// source kind adds. Inside the content builder only: its objects are made and written there.
//
//     ScriptAssets scripts({"QuellinEngine.dll", "Assembly-CSharp.dll"});
//     SceneBuilder scene("Content/scenes/Boot.json", scripts);
//     scene.tags = GetTagManager();
//     if (!scene.Build(document) || !scene.Write(scene.writer))
//         return scene.error;

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/rapidjson.h>

#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Serialize/Json/JsonTempAllocator.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

class CodeBehaviour;
class Component;
class CodeScript;
class GameObject;
class JsonReadTransfer;
class Object;
class TagManager;
class RectTransform;
class Transform;

// The same flags the serialized-file writer uses, so the bytes a fill patches are the bytes it writes.
constexpr uint32_t kFileFlags = kReadWriteFromSerializedFile | kSerializedFileReaderOptions;

// Where a reference points in the file being written: the file (0: the same file, else the
// external's index plus one) and the object's local identifier there.
struct StoredReference
{
    int32_t fileID = 0;
    int64_t localID = 0;
};

// Stable across runs and machines: the 64-bit FNV-1a hash of the object's path in its source,
// with the top bit cleared so identifiers stay positive, and never 0 (local identifier 0 means no
// object). The scene loader numbers a level file's objects by rank when their identifiers are
// large, so nothing needs them small. A collision is reported, never resolved quietly.
// The hash runs over the path a piece at a time: a child's path continues its parent's, so a
// deep hierarchy costs each object only its own name, never its whole path again.
struct PathHash
{
    uint64_t state = 14695981039346656037ull;

    PathHash Then(std::string_view piece) const
    {
        PathHash next = *this;
        for (const char c : piece)
        {
            next.state ^= static_cast<unsigned char>(c);
            next.state *= 1099511628211ull;
        }
        return next;
    }
    int64_t LocalIdentifier() const
    {
        const int64_t id = static_cast<int64_t>(state & 0x7fffffffffffffffull);
        return id == 0 ? 1 : id;
    }
};

inline int64_t LocalIdentifierOfPath(const std::string& path)
{
    return PathHash().Then(path).LocalIdentifier();
}

// The object's stored bytes (memory form, then every reference rewritten through `references`),
// added to `writer` at `localID`. Returns the error text, empty on success.
std::string AddWithReferences(Object& object, int64_t localID, const std::map<int32_t, StoredReference>& references,
                              SerializedFileWriter& writer);

// The script assets that the scenes' behaviours name: one per class, however many scenes use it,
// kept in the managers' asset file and listed by the code manager, as the player expects them.
// The script images the game's content is built against, in the order its code manager lists
// them (Content/engine/CodeManager.json): the builder, its sources and its tools all load these.
inline const std::vector<const char*>& GameScriptImages()
{
    static const std::vector<const char*> images = {"QuellinEngine.dll", "Assembly-CSharp-firstpass.dll",
                                                    "Assembly-CSharp.dll", "QuellinEngine.UI.dll"};
    return images;
}

class ScriptAssets
{
public:
    static constexpr const char* kFile = "globalgamemanagers.assets";

    // `assemblies`: the images the built code manager lists; a class must be in one of them.
    explicit ScriptAssets(std::vector<std::string> assemblies) : m_Assemblies(std::move(assemblies)) {}
    // Once the code manager's source is read: the images it lists.
    void SetAssemblies(std::vector<std::string> assemblies) { m_Assemblies = std::move(assemblies); }
    ~ScriptAssets();

    // The script of the behaviour class "Namespace.Class"; null with the reason in `error`.
    CodeScript* Get(const std::string& fullName, std::string& error) { return Get(fullName, false, error); }
    // The same for a data-object class (one deriving from ScriptableObject) when `dataObject`.
    CodeScript* Get(const std::string& fullName, bool dataObject, std::string& error);

    std::vector<std::pair<CodeScript*, int64_t>> scripts; // in order of first use

private:
    std::vector<std::string> m_Assemblies;
    std::map<std::string, CodeScript*> m_ByName;
};

// One scene source: its game objects are made by the engine (inactive, so nothing awakes), each
// with its transform, children parented through the transform, and the script behaviours it
// names by class.
class SceneBuilder;

// The prefabs of a build by name ("@prefab:ships/destroyer") and the resource prefabs by resource
// path ("@resource:fleets/groupa"), each with the builder of the file it is stored in.
struct PrefabRegistry
{
    struct Entry
    {
        SceneBuilder* builder = nullptr;
        GameObject* root = nullptr;
        std::vector<Object*> objects; // the prefab's own objects, root first
    };
    std::map<std::string, Entry> byName;
    std::map<std::string, std::string> nameOfResource; // resource path -> prefab name
    // The art textures by reference name ("art/flags/red"), each with the builder of its file.
    std::map<std::string, std::pair<SceneBuilder*, Object*>> assets;
};

class SceneBuilder
{
public:
    // `where`: the source file, as messages name it.
    SceneBuilder(const std::string& where, ScriptAssets& scripts) : m_Where(CutForMessage(where)), m_Scripts(scripts) {}
    ~SceneBuilder();

    bool Build(const JsonValue& document);

    // Builds the prefab `name` from its source (the scene form with one root object), its objects
    // numbered under "prefab:<name>/"; its fields wait for FillPendingFields, once every prefab
    // exists. The document is kept until then.
    bool BuildPrefab(const std::string& name, const std::string& where, std::unique_ptr<JsonReadTransfer> document,
                     PrefabRegistry& registry);

    // A script asset: an object of a data-object class ({"script": "Game.LocalizationService",
    // "fields": {...}}), not attached to any game object, stored in this builder's file at
    // `localID`. Its fields wait for FillPendingFields like a prefab's; the document is kept until
    // then. Gives the object (which `made` also receives, for its owner to destroy) and its script.
    bool BuildScriptAsset(const std::string& where, std::unique_ptr<JsonReadTransfer> document, int64_t localID,
                          Object*& made, CodeScript*& script);

    // Fields go in once every object exists: a field may name any object of the scene or prefabs.
    bool FillPendingFields();

    // The prefabs of the build, which references may name; null: none.
    PrefabRegistry* prefabs = nullptr;
    // The file this builder's objects are stored in, as other files name it among their externals.
    std::string fileName;
    bool HasObjects() const { return !m_Objects.empty(); }
    // Every object this builder stores, with its local identifier, in the order they were made.
    const std::vector<std::pair<Object*, int64_t>>& Objects() const { return m_Objects; }
    // The source file, as messages name it.
    const std::string& Where() const { return m_Where; }
    // A scene's source may hold "navigation", which the scene loop bakes from these roots, and
    // "managers", the scene's render and lightmap settings.
    bool bakesNavigation = false;
    const std::vector<GameObject*>& Roots() const { return m_Roots; }
    // An asset made elsewhere (an art texture), stored in this builder's file at `localID`.
    void AddAsset(Object& object, int64_t localID);
    // Moves `object`, an asset of this builder, to a local identifier above those of every one of
    // `before` stored in this file, so that loaders, which read a file in ascending identifier
    // order, have read those first. Objects of `before` stored elsewhere or not at all are
    // skipped; an object already above them keeps its identifier. Returns the identifier, or 0
    // (and moves nothing) when `object` is not this builder's asset or no identifier is left above.
    int64_t StoreAfter(Object& object, const std::vector<const Object*>& before);
    // The build's asset of a reference name, for objects filled outside this builder (the scene's
    // managers); its file is then referenced by this one.
    Object* FindBuildAsset(const std::string& name) { return FindAsset(name); }
    // An object built in this scene ("@scene:/Room/Wall", the game object's component of the
    // member's class), for objects filled outside this builder (the lightmap settings' mapping).
    bool ResolveSceneObject(const std::string& text, const std::string& className, int32_t& instanceID,
                            std::string& reason);
    // This builder's objects refer to objects stored by `other` (added there with AddAsset), so
    // its file names `other`'s among its externals.
    void RefersTo(const SceneBuilder& other);
    // Where each of this builder's objects (and those it refers to) is stored, by instance identifier.
    const std::map<int32_t, StoredReference>& StoredReferences() const { return m_LocalIDs; }

    // Names the tags and layers objects and masks give by name; null: the engine's built-in ones.
    const TagManager* tags = nullptr;

    SerializedFileWriter writer;
    std::string error;

    // Writes every object into `target` with its references as local identifiers of this file or
    // of the files of `others` (the prefabs' builders), each named once among the externals.
    bool Write(SerializedFileWriter& target, const std::vector<const SceneBuilder*>& others = {});

private:
    // Where an entry sits in the source ("objects[0].children[2]"), kept as a chain up to the
    // root and spelled out only for an error: a deep hierarchy never builds its long paths.
    struct EntryPath
    {
        const EntryPath* parent = nullptr; // null: "objects" at the root
        const char* member = nullptr;      // "children", "components"; null at the root
        rapidjson::SizeType index = 0;

        std::string Text() const
        {
            std::vector<const EntryPath*> chain;
            for (const EntryPath* at = this; at != nullptr; at = at->parent)
                chain.push_back(at);
            std::string text;
            for (auto at = chain.rbegin(); at != chain.rend(); ++at)
                text += std::string((*at)->member == nullptr ? "objects" : std::string(".") + (*at)->member) + "[" +
                        std::to_string((*at)->index) + "]";
            return text;
        }
    };

    bool Fail(const std::string& path, const char* reason);
    bool Fail(const EntryPath* entry, const char* member, const char* reason);

    // `list`: the entries of `member` of `owner` (the root's "objects" when `owner` is null), the
    // children of `parent` (null at the root), whose path hashes to `parentPath`.
    bool Children(const JsonValue& list, const EntryPath* owner, const char* member, const PathHash* parentPath,
                  Transform* parent, size_t depth);

    // Each entry names a script behaviour by class ({"script": "Game.Loader"}) or an engine component
    // class with its stored fields ({"class": "BoxCollider", "m_IsTrigger": true}).
    bool Components(GameObject& object, const JsonValue& list, const EntryPath& owner);

    bool Objects(const JsonValue& document);

    struct PendingFields
    {
        CodeBehaviour* behaviour;
        const JsonValue* fields;
        std::string path;  // "objects[0].components[1].fields"
        std::string where; // the source file
    };

    bool FillFields(const PendingFields& pending);

    // A native component naming objects of this build ("@scene:..."): filled once every object
    // of the document exists, so a prefab's root can name the renderers below it.
    struct PendingComponent
    {
        Component* component;
        const JsonValue* entry;
        std::string path;  // "objects[0].components[1]"
        std::string where; // the source file
    };
    bool FillComponent(const PendingComponent& pending);
    std::string FillNativeNow(GameObject& object, const JsonValue& entry, const std::string& entryPath);
    bool ResolveForNative(const std::string& text, const std::string& className, int32_t& instanceID,
                          std::string& reason);

    // The build's asset of a reference name ("physics/ice"), its file then referenced by this one.
    Object* FindAsset(const std::string& name);

    // "@scene:/Root/Child", "@scene:/Root/Child#Transform", "@scene:/Root/Child#Game.Marker",
    // "@scene:/Root/Child#Game.Marker[1]" (the second such component);
    // "@prefab:name" (its root), "@prefab:name#Game.Marker", "@prefab:name:/Root/Child#...";
    // "@resource:path" and "@resource:path:/Root/Child#..." for the prefabs of the resources.
    Object* Resolve(const std::string& text, ScriptingClassPtr fieldClass, std::string& reason);

    // A native member's "@scene:" reference: the object (or the game object's component) of the
    // member's class, among the objects built so far.
    bool ResolveSceneReferenceForNative(const std::string& text, const std::string& className, int32_t& instanceID,
                                        std::string& reason);

    // Whether a field of `fieldClass` can hold `object`.
    static bool Accepts(Object* object, ScriptingClassPtr fieldClass, const std::string& text, std::string& reason);

    // The object's "tag" and "layer", by the names the tag manager gives them.
    bool TagAndLayer(const JsonValue& entry, const EntryPath& entryPath, JsonDocument& stored);

    // The transform's local "position", "rotation" (Euler degrees) and "scale", each [x, y, z],
    // set through the transform itself: its stored values are what its hierarchy holds.
    bool Pose(const JsonValue& entry, const EntryPath& entryPath, Transform& transform);
    // The "rect" member's anchorMin, anchorMax, pivot, sizeDelta and anchoredPosition.
    bool RectLayout(const JsonValue& rect, const EntryPath& entryPath, RectTransform& transform);

    bool Add(Object* object, int64_t localID, const EntryPath* entry);

    std::string m_Where; // cut for messages
    ScriptAssets& m_Scripts;
    std::set<CodeScript*> m_UsedScripts;
    std::vector<PendingFields> m_PendingFields;
    std::vector<PendingComponent> m_PendingComponents;
    std::vector<std::unique_ptr<JsonReadTransfer>> m_Documents; // prefab sources, kept for their fields
    std::set<const SceneBuilder*> m_ReferencedFiles;            // builders of other files referenced
    PathHash m_RootHash;                                        // what root objects' paths continue
    std::vector<GameObject*> m_Roots;
    std::vector<std::pair<Object*, int64_t>> m_Objects;
    std::map<int32_t, StoredReference> m_LocalIDs;
    std::set<int64_t> m_Used;
};
