#include "ScriptAPI/Resources.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Ref<QuellinEngine::Object> Resources::Load(Ref<System::String> path, Ref<System::Type> systemTypeInstance)
{
    return Ref<QuellinEngine::Object>(
        SCRIPT_ICALL("QuellinEngine.Resources::Load(System.String,System.Type)",
                     QuellinEngine::Object * (System::String*, System::Type*))(path.get(), systemTypeInstance.get()));
}

Ref<ResourceRequest> Resources::LoadAsync(Ref<System::String> path, Ref<System::Type> type)
{
    return Ref<ResourceRequest>(
        SCRIPT_ICALL("QuellinEngine.Resources::LoadAsync(System.String,System.Type)",
                     ResourceRequest * (System::String*, System::Type*))(path.get(), type.get()));
}

Ref<Resources::ObjectArray> Resources::LoadAll(Ref<System::String> path, Ref<System::Type> systemTypeInstance)
{
    return Ref<ObjectArray>(
        SCRIPT_ICALL("QuellinEngine.Resources::LoadAll(System.String,System.Type)",
                     ObjectArray * (System::String*, System::Type*))(path.get(), systemTypeInstance.get()));
}

Ref<QuellinEngine::Object> Resources::GetBuiltinResource(Ref<System::Type> type, Ref<System::String> path)
{
    return Ref<QuellinEngine::Object>(
        SCRIPT_ICALL("QuellinEngine.Resources::GetBuiltinResource(System.Type,System.String)",
                     QuellinEngine::Object * (System::Type*, System::String*))(type.get(), path.get()));
}

Ref<Resources::ObjectArray> Resources::FindObjectsOfTypeAll(Ref<System::Type> type)
{
    return Ref<ObjectArray>(SCRIPT_ICALL("QuellinEngine.Resources::FindObjectsOfTypeAll(System.Type)",
                                         ObjectArray * (System::Type*))(type.get()));
}

void Resources::UnloadAsset(Ref<QuellinEngine::Object> assetToUnload)
{
    SCRIPT_ICALL("QuellinEngine.Resources::UnloadAsset(QuellinEngine.Object)", void(QuellinEngine::Object*))
    (assetToUnload.get());
}

Ref<AsyncOperation> Resources::UnloadUnusedAssets()
{
    return Ref<AsyncOperation>(SCRIPT_ICALL("QuellinEngine.Resources::UnloadUnusedAssets()", AsyncOperation * ())());
}
} // namespace QuellinEngine

SCRIPT_REFLECT(
    QuellinEngine::Resources, "QuellinEngine",
    SCRIPT_METHOD_SIG(Load,
                      scriptrt::Ref<QuellinEngine::Object>(scriptrt::Ref<System::String>, scriptrt::Ref<System::Type>)),
    SCRIPT_METHOD_SIG(LoadAsync, scriptrt::Ref<QuellinEngine::ResourceRequest>(scriptrt::Ref<System::String>,
                                                                               scriptrt::Ref<System::Type>)),
    SCRIPT_METHOD_SIG(LoadAll, scriptrt::Ref<QuellinEngine::Resources::ObjectArray>(scriptrt::Ref<System::String>,
                                                                                    scriptrt::Ref<System::Type>)),
    SCRIPT_METHOD_SIG(GetBuiltinResource,
                      scriptrt::Ref<QuellinEngine::Object>(scriptrt::Ref<System::Type>, scriptrt::Ref<System::String>)),
    SCRIPT_METHOD(FindObjectsOfTypeAll), SCRIPT_METHOD(UnloadAsset), SCRIPT_METHOD(UnloadUnusedAssets));
