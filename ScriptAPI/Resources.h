#pragma once
// QuellinEngine.Resources: assets the build placed in resource folders, loaded by path (letter
// case ignored, backslashes taken as slashes), and the unloading of assets nothing uses.
//
//     Ref<TextAsset> orders = Resources::Load<TextAsset>("docs/orders"_s);   // null when absent
//     auto ships = Resources::LoadAll<GameObject>("Ships"_s);                // the folder, maybe empty
//     Ref<ResourceRequest> later = Resources::LoadAsync("docs/orders"_s);
//     Ref<AsyncOperation> sweep = Resources::UnloadUnusedAssets();
//
// The typed forms raise InvalidCastException when what the path holds first is not a T.
#include "ScriptAPI/AsyncOperation.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/ResourceRequest.h"
#include "scriptrt/Array.h"

namespace QuellinEngine
{
class Resources : public System::Object
{
    SCRIPT_CLASS(Resources, System::Object);

public:
    using ObjectArray = scriptrt::Array<Ref<QuellinEngine::Object>>;

    // The first resource at the path of the type (for a component type: that component of a game
    // object stored there), or null. A null type raises NullReferenceException.
    static Ref<QuellinEngine::Object> Load(Ref<System::String> path, Ref<System::Type> systemTypeInstance);
    static Ref<QuellinEngine::Object> Load(Ref<System::String> path)
    {
        return Load(path, TypeObjectOf<QuellinEngine::Object>());
    }
    template<class T>
    static Ref<T> Load(Ref<System::String> path)
    {
        return scriptrt::Cast<T>(Load(path, TypeObjectOf<T>()));
    }

    static Ref<ResourceRequest> LoadAsync(Ref<System::String> path, Ref<System::Type> type);
    static Ref<ResourceRequest> LoadAsync(Ref<System::String> path)
    {
        return LoadAsync(path, TypeObjectOf<QuellinEngine::Object>());
    }

    // Every resource of the type in the folder at the path (and below it). A null path raises
    // ArgumentException "Input path is null.".
    static Ref<ObjectArray> LoadAll(Ref<System::String> path, Ref<System::Type> systemTypeInstance);
    static Ref<ObjectArray> LoadAll(Ref<System::String> path)
    {
        return LoadAll(path, TypeObjectOf<QuellinEngine::Object>());
    }
    template<class T>
    static Ref<scriptrt::Array<Ref<T>>> LoadAll(Ref<System::String> path)
    {
        return QuellinEngine::Object::ConvertObjects<T>(LoadAll(path, TypeObjectOf<T>()));
    }

    // A resource of the engine's built-in resource file.
    static Ref<QuellinEngine::Object> GetBuiltinResource(Ref<System::Type> type, Ref<System::String> path);
    template<class T>
    static Ref<T> GetBuiltinResource(Ref<System::String> path)
    {
        return scriptrt::Cast<T>(GetBuiltinResource(TypeObjectOf<T>(), path));
    }

    // Every loaded object of the type, assets and inactive objects included.
    static Ref<ObjectArray> FindObjectsOfTypeAll(Ref<System::Type> type);
    // Unloads one asset; null does nothing, scene objects are refused with a logged message.
    static void UnloadAsset(Ref<QuellinEngine::Object> assetToUnload);
    static Ref<AsyncOperation> UnloadUnusedAssets();
};
} // namespace QuellinEngine
