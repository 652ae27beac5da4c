#pragma once
// QuellinEngine.AssetBundle: a loaded asset bundle, and the calls that start loading one. Each
// load and asset request is a handle to yield from a coroutine:
//
//     Ref<AssetBundleCreateRequest> load = AssetBundle::LoadFromFileAsync(path);   // crc 0: no check
//     co_yield load;
//     Ref<AssetBundle> fleet = scriptrt::Cast<AssetBundle>(load->get_assetBundle()); // null on failure
//     Ref<AssetBundleRequest> ships = fleet->LoadAssetAsync("Frigate"_s, TypeObjectOf<GameObject>());
//     co_yield ships;
//     Object::Instantiate(ships->get_asset());
//     fleet->Unload(false);                         // true also destroys what was loaded from it
//
// A bundle that cannot be opened gives a request that is already done, its bundle null, with the
// reason in the log.
#include <cstdint>

#include "ScriptAPI/AssetBundleCreateRequest.h"
#include "ScriptAPI/AssetBundleRequest.h"
#include "ScriptAPI/Object.h"
#include "scriptrt/Array.h"

namespace QuellinEngine
{
class AssetBundle : public Object
{
    SCRIPT_CLASS(AssetBundle, Object);

public:
    // The bundle file at `path`; a non-zero `crc` must match the bundle's uncompressed data.
    static Ref<AssetBundleCreateRequest> LoadFromFileAsync(Ref<System::String> path, uint32_t crc);
    static Ref<AssetBundleCreateRequest> LoadFromFileAsync(Ref<System::String> path)
    {
        return LoadFromFileAsync(path, 0);
    }
    // The bundle's bytes, held in memory ("mem:/") while the bundle is loaded.
    static Ref<AssetBundleCreateRequest> LoadFromMemoryAsync(Ref<scriptrt::Array<uint8_t>> binary, uint32_t crc);
    static Ref<AssetBundleCreateRequest> LoadFromMemoryAsync(Ref<scriptrt::Array<uint8_t>> binary)
    {
        return LoadFromMemoryAsync(binary, 0);
    }

    // The assets named `name` (the file name without extension, or the whole path the bundle
    // lists, letter case ignored) of the type; `asset` answers the first, `allAssets` all.
    Ref<AssetBundleRequest> LoadAssetAsync(Ref<System::String> name, Ref<System::Type> type);
    Ref<AssetBundleRequest> LoadAssetAsync(Ref<System::String> name)
    {
        return LoadAssetAsync(name, TypeObjectOf<QuellinEngine::Object>());
    }
    // Every asset the bundle lists, of the type.
    Ref<AssetBundleRequest> LoadAllAssetsAsync(Ref<System::Type> type);
    Ref<AssetBundleRequest> LoadAllAssetsAsync() { return LoadAllAssetsAsync(TypeObjectOf<QuellinEngine::Object>()); }

    void Unload(bool unloadAllLoadedObjects);
};
} // namespace QuellinEngine
