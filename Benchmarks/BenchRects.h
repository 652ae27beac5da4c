#pragma once
// A game object with a rect transform under `parent` (none: a root), for the UI benchmarks.
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "scriptrt/String.h"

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
