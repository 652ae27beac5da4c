#pragma once
// What the UI benchmarks share: the engine started with the UI library's image and a tag manager
// (no graphics device; each benchmark installs its own), and game objects with rect transforms.
#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "scriptrt/String.h"

// Starts the engine once; later calls return at once.
inline void StartUIBenchEngine()
{
    if (IsEngineStarted())
        return;
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.scriptAssemblies = {"QuellinEngine.dll", "QuellinEngine.UI.dll"};
    options.graphicsDevice = false;
    StartBenchEngine(options);
    if (!GetGlobalManager(ManagerContext::kTagManager))
        SetManagerPtrInContext(ManagerContext::kTagManager,
                               ::Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// A game object with a rect transform under `parent` (none: a root).
inline scriptrt::Ref<QuellinEngine::RectTransform> NewBenchRect(const char* name,
                                                                scriptrt::Ref<QuellinEngine::Transform> parent)
{
    scriptrt::Ref<QuellinEngine::GameObject> object = QuellinEngine::GameObject::New(System::String::FromUTF8(name));
    scriptrt::Ref<QuellinEngine::RectTransform> rect = object->AddComponent<QuellinEngine::RectTransform>();
    if (rect == nullptr)
        rect = object->GetComponent<QuellinEngine::RectTransform>();
    if (parent != nullptr)
        rect->SetParent(parent, false);
    return rect;
}
