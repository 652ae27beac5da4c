#include "ScriptAPI/AssetBundle.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Ref<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(Ref<System::String> path, uint32_t crc)
{
    return Ref<AssetBundleCreateRequest>(
        SCRIPT_ICALL("QuellinEngine.AssetBundle::LoadFromFileAsync(System.String,System.UInt32)",
                     AssetBundleCreateRequest * (System::String*, uint32_t))(path.get(), crc));
}

Ref<AssetBundleCreateRequest> AssetBundle::LoadFromMemoryAsync(Ref<scriptrt::Array<uint8_t>> binary, uint32_t crc)
{
    return Ref<AssetBundleCreateRequest>(
        SCRIPT_ICALL("QuellinEngine.AssetBundle::LoadFromMemoryAsync(System.Byte[],System.UInt32)",
                     AssetBundleCreateRequest * (scriptrt::Array<uint8_t>*, uint32_t))(binary.get(), crc));
}

Ref<AssetBundleRequest> AssetBundle::LoadAssetAsync(Ref<System::String> name, Ref<System::Type> type)
{
    return Ref<AssetBundleRequest>(SCRIPT_ICALL("QuellinEngine.AssetBundle::LoadAssetAsync(System.String,System.Type)",
                                                AssetBundleRequest * (AssetBundle*, System::String*, System::Type*))(
        this, name.get(), type.get()));
}

Ref<AssetBundleRequest> AssetBundle::LoadAllAssetsAsync(Ref<System::Type> type)
{
    return Ref<AssetBundleRequest>(SCRIPT_ICALL("QuellinEngine.AssetBundle::LoadAllAssetsAsync(System.Type)",
                                                AssetBundleRequest * (AssetBundle*, System::Type*))(this, type.get()));
}

void AssetBundle::Unload(bool unloadAllLoadedObjects)
{
    SCRIPT_ICALL("QuellinEngine.AssetBundle::Unload(System.Boolean)", void(AssetBundle*, bool))
    (this, unloadAllLoadedObjects);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(
    QuellinEngine::AssetBundle, "QuellinEngine",
    SCRIPT_METHOD_SIG(LoadFromFileAsync,
                      scriptrt::Ref<QuellinEngine::AssetBundleCreateRequest>(scriptrt::Ref<System::String>, uint32_t)),
    SCRIPT_METHOD_SIG(LoadFromMemoryAsync,
                      scriptrt::Ref<QuellinEngine::AssetBundleCreateRequest>(scriptrt::Ref<scriptrt::Array<uint8_t>>,
                                                                             uint32_t)),
    SCRIPT_METHOD_SIG(LoadAssetAsync, scriptrt::Ref<QuellinEngine::AssetBundleRequest>(scriptrt::Ref<System::String>,
                                                                                       scriptrt::Ref<System::Type>)),
    SCRIPT_METHOD_SIG(LoadAllAssetsAsync,
                      scriptrt::Ref<QuellinEngine::AssetBundleRequest>(scriptrt::Ref<System::Type>)),
    SCRIPT_METHOD(Unload));
