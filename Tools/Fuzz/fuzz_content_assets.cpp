// libFuzzer target: the content builder's small asset sources, each read as the builder reads its
// folder: a flare (Content/flares), a physic material and a 2D physics material (Content/physics,
// Content/physics2d), a render texture (Content/art/**.rendertexture.json), and the ship prefabs'
// mount check (a ship prefab against the game's ship table, or a ship table against the game's
// prefabs). A source must be built or refused with a message naming its file, never crash, leak or
// build what the player would refuse.
//
// Input: one byte choosing the source (value modulo 6), then the source's text.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Camera/Flares/Flare.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tools/ContentBuilder/FlareSource.h"
#include "Tools/ContentBuilder/PhysicMaterialSource.h"
#include "Tools/ContentBuilder/RenderTextureSource.h"
#include "Tools/ContentBuilder/ShipPrefabSource.h"
#include "Tools/Fuzz/FuzzFiles.h"
#include "Tools/Fuzz/FuzzTypedReads.h"

#ifndef QUELLIN_CONTENT_SOURCES
#error "QUELLIN_CONTENT_SOURCES names the game's Content folder"
#endif

namespace fs = std::filesystem;

namespace
{
// A folder per source kind, emptied of everything but the one file a run writes.
fs::path SourceFolder(const char* name)
{
    const fs::path folder = fs::path(FuzzScratchFolder()) / name;
    fs::create_directories(folder);
    return folder;
}

// The game's ship table and prefabs, copied once beside the fuzzed one.
fs::path ShipFolder()
{
    static const fs::path root = [] {
        const fs::path folder = SourceFolder("ships");
        const fs::path content(QUELLIN_CONTENT_SOURCES);
        fs::create_directories(folder / "tables");
        fs::create_directories(folder / "prefabs" / "ships");
        fs::copy_file(content / "tables" / "ships.csv", folder / "tables" / "ships.csv",
                      fs::copy_options::overwrite_existing);
        for (const fs::directory_entry& entry : fs::directory_iterator(content / "prefabs" / "ships"))
            fs::copy_file(entry.path(), folder / "prefabs" / "ships" / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
        return folder;
    }();
    return root;
}

// The builder's messages begin with the file they are about.
void ExpectNamed(const std::string& error, const fs::path& file)
{
    if (!error.empty() && error.find(file.filename().string()) == std::string::npos)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartTypedReads();
    if (size < 1)
        return 0;
    const void* text = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 6)
    {
        case 0:
        {
            const fs::path folder = SourceFolder("flares");
            WriteFuzzFile((folder / "Sun.json").string(), text, length);
            std::vector<FlareAsset> flares;
            const std::string error = CollectFlares(
                folder, [](const std::string&) -> Object* { return nullptr; }, flares);
            ExpectNamed(error, folder / "Sun.json");
            for (FlareAsset& asset : flares)
                if (asset.flare != nullptr)
                    Object::Destroy(asset.flare);
            break;
        }
        case 1:
        case 2:
        {
            const bool twoD = data[0] % 6 == 2;
            const fs::path folder = SourceFolder(twoD ? "physics2d" : "physics");
            WriteFuzzFile((folder / "ice.json").string(), text, length);
            std::vector<PhysicMaterialAsset> materials;
            const std::string error =
                twoD ? CollectPhysicsMaterials2D(folder, materials) : CollectPhysicMaterials(folder, materials);
            ExpectNamed(error, folder / "ice.json");
            for (PhysicMaterialAsset& asset : materials)
                if (asset.material != nullptr)
                    Object::Destroy(asset.material);
            break;
        }
        case 3:
        {
            const fs::path folder = SourceFolder("art");
            WriteFuzzFile((folder / "target.rendertexture.json").string(), text, length);
            std::vector<RenderTextureAsset> targets;
            const std::string error = CollectRenderTextures(folder, "art/", targets);
            ExpectNamed(error, folder / "target.rendertexture.json");
            for (RenderTextureAsset& asset : targets)
                if (asset.texture != nullptr)
                    Object::Destroy(asset.texture);
            break;
        }
        case 4:
        {
            // A ship prefab of its own beside the game's.
            const fs::path folder = ShipFolder();
            const fs::path prefab = folder / "prefabs" / "ships" / "zz-fuzzed.json";
            WriteFuzzFile(prefab.string(), text, length);
            const std::string error = CheckShipPrefabMounts(folder);
            fs::remove(prefab);
            ExpectNamed(error, prefab);
            break;
        }
        case 5:
        {
            // The ship table against the game's prefabs; the game's table is put back after.
            const fs::path folder = ShipFolder();
            const fs::path table = folder / "tables" / "ships.csv";
            WriteFuzzFile(table.string(), text, length);
            (void)CheckShipPrefabMounts(folder);
            fs::copy_file(fs::path(QUELLIN_CONTENT_SOURCES) / "tables" / "ships.csv", table,
                          fs::copy_options::overwrite_existing);
            break;
        }
    }
    return 0;
}
