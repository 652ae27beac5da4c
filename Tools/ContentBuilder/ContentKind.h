#pragma once
// ContentKind: one kind of source in Content/ (meshes, materials, scenes ...), as the builder walks
// it. A kind is one file pair beside this one: its header declares the function that gives its
// entry, its .cpp reads its folder and adds what it makes to the ContentBuild every kind shares.
// ContentKinds.cpp lists every kind, in the order the builder runs them.
//
//     // FlareSource.h
//     ContentKind FlareSourceKind();
//
//     // FlareSource.cpp
//     ContentKind FlareSourceKind()
//     {
//         return {"flares", "flares/**/*.json", "Flare in sharedassets0.assets as flares/<path>",
//                 "elements name textures of the build", "each Flare with its elements",
//                 {"art"}, &BuildFlares};
//     }
//
//     // ContentKinds.cpp, in the list: FlareSourceKind(),
//
// A kind names in `after` every kind whose objects it refers to; the list must run those first,
// which ContentKindOrderError checks before any build starts.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/Json/JsonTempAllocator.h"

class AnimationClip;
class Object;
class SceneBuilder;
class ScriptAssets;
struct PrefabRegistry;
struct ContentBuild;

struct ContentKind
{
    const char* name;               // "meshes": how `after` lists and messages name the kind
    const char* reads;              // the folders, files or members of Content/ it reads ("meshes/**/*.json")
    const char* writes;             // the stored objects it makes and the files they go into
    const char* checks;             // what it refuses, beyond a source that does not parse
    const char* dumps;              // what --dump shows of it
    std::vector<const char*> after; // the kinds whose objects it names: they run before it
    std::string (*build)(ContentBuild& build); // the error text, empty on success
};

// Every kind, in the order a build runs them (ContentKinds.cpp).
const std::vector<ContentKind>& ContentKinds();

// Empty when every name is unique and each kind's `after` names a kind listed before it; else the
// first fault ("scenes: runs after prefabs, which is listed later").
std::string ContentKindOrderError(const std::vector<ContentKind>& kinds);

// The file the player's resources are kept in.
constexpr const char* kResourcesFile = "resources.assets";
// The first scene's shared asset file, which the boot scene loads and every later scene may name:
// assets no resource holds are stored there.
constexpr const char* kSharedAssetsFile = "sharedassets0.assets";

// The whole file in `text`, read into one block of its size.
bool ReadFile(const std::filesystem::path& path, std::string& text);

// While one lives, data the player would refuse ("Incompatible build settings.") is recorded
// instead of ending the process: the builder names the source.
class RefusalScope
{
public:
    RefusalScope();
    ~RefusalScope();
    RefusalScope(const RefusalScope&) = delete;
    RefusalScope& operator=(const RefusalScope&) = delete;
    bool Refused() const;

private:
    void (*m_Previous)(int);
};

// A text file of Content/ stored as a text asset in the resources.
struct TextResource
{
    std::string path; // the resource path
    std::string name; // the asset's name: the file's stem, case kept
    std::string text;
    std::string where; // the source file, as messages name it
    std::filesystem::path file;
};

// An object of the resources file that the resource manager indexes alone (a texture from an image
// under Content/resources, a script asset with its script).
struct ResourceObject
{
    std::string name; // its path below Content/resources, case kept
    std::string where;
    Object* object = nullptr;
    int64_t localID = 0;
    std::vector<int32_t> dependencies{}; // loaded with it (a script asset's script); none for a texture
};

// What one build holds while its kinds run: the global managers, the asset files kinds add to, the
// scenes, and every object made, destroyed with the build.
struct ContentBuild
{
    explicit ContentBuild(const std::string& sourceFolder);
    ~ContentBuild();
    ContentBuild(const ContentBuild&) = delete;
    ContentBuild& operator=(const ContentBuild&) = delete;

    // Every object the build made; the global managers come first, at their table index (null where
    // the build has none). Declared first: destroyed after everything that names them.
    struct Owned
    {
        std::vector<Object*> objects;
        ~Owned();
    } owned;
    Object* Manager(int index) const { return owned.objects[index]; }
    Object* Own(Object* object)
    {
        owned.objects.push_back(object);
        return object;
    }

    const std::string sourceFolder;
    const std::filesystem::path source; // the same, as a path

    // The managers' filled bytes by index (empty: stored as its binary write gives it).
    std::vector<dynamic_array<uint8_t>> filled;
    // The assets of "sharedassets0.assets" each manager names, by manager index.
    std::map<int, std::vector<Object*>> managerAssets;

    std::unique_ptr<ScriptAssets> scripts;             // the behaviours' scripts, stored with the managers
    std::unique_ptr<PrefabRegistry> prefabs;           // prefabs and assets by reference name
    std::unique_ptr<SceneBuilder> sharedAssets;        // kSharedAssetsFile
    std::unique_ptr<SceneBuilder> resourceAssets;      // kResourcesFile
    std::vector<std::unique_ptr<SceneBuilder>> scenes; // "levelN", in build order
    // The shared asset files of the later scenes ("sharedassetsN.assets", N > 0) that hold assets
    // of their own (the baked navigation); the first scene's is sharedAssets.
    std::map<size_t, std::unique_ptr<SceneBuilder>> sceneAssets;

    std::map<std::string, std::vector<uint8_t>> streams; // companion files (".resS") by name
    std::vector<ResourceObject> resourceObjects;
    std::vector<TextResource> texts;
    // Whole files a kind writes itself ("quellin default resources"), by name.
    std::vector<std::pair<std::unique_ptr<class SerializedFileWriter>, std::string>> ownFiles;
    bool hasShaders = false; // a kind stored shaders, which the managers' late members may name
    // Members of a global manager whose nested references name assets made by later kinds (the
    // graphics settings' built-in shaders), filled once those exist.
    struct LateMembers
    {
        int index;
        std::string where;
        std::unique_ptr<JsonDocument> members;
    };
    std::vector<LateMembers> lateManagerMembers;
    // The clips that name an avatar, whose goal curves are made once the avatars exist.
    struct HumanoidClip
    {
        AnimationClip* clip;
        std::string avatar; // "avatars/<name>"
        std::string where;
    };
    std::vector<HumanoidClip> humanoidClips;
    // What the stored objects point into (a shader's compiled program), kept until they are written.
    std::vector<std::shared_ptr<const void>> keepAlive;

    // Adds `object` to the shared asset file (or the resources file, `inResources`), found by
    // reference name (`name`; "resources/" + name in the resources) and stored under the local
    // identifier hashed from that name.
    // Returns that identifier.
    int64_t AddAsset(const std::string& name, Object& object, bool inResources = false);
    // The asset of a reference name ("art/flags/red"), null when no kind made one.
    Object* FindAsset(const std::string& name) const;
    // The same, only when it is a texture.
    Object* FindTexture(const std::string& name) const;
    // Whether the build settings list any scene: assets are stored with the first.
    bool HasScenes() const;
};
