#include "ScriptUI/Core/UIObjectUtility.h"

#include "ScriptAPI/Application.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/ICall.h"

namespace QuellinEngine::UI
{
namespace
{
bool Alive(const Ref<QuellinEngine::Object>& obj)
{
    return obj.object() != nullptr && QuellinEngine::Object::ScriptIsAlive(obj.get());
}
} // namespace

void UIObjectUtility::Destroy(Ref<QuellinEngine::Object> obj)
{
    if (!Alive(obj))
        return;
    if (!Application::get_isPlaying())
    {
        QuellinEngine::Object::DestroyImmediate(obj);
        return;
    }
    if (Ref<GameObject> go = scriptrt::As<GameObject>(obj); go.object() != nullptr)
        go->get_transform()->SetParent(Ref<Transform>());
    QuellinEngine::Object::Destroy(obj);
}

void UIObjectUtility::DestroyImmediate(Ref<QuellinEngine::Object> obj)
{
    if (!Alive(obj))
        return;
    if (Application::get_isEditor())
        QuellinEngine::Object::DestroyImmediate(obj);
    else
        QuellinEngine::Object::Destroy(obj);
}

void UIObjectUtility::SetHideFlags(Ref<QuellinEngine::Object> obj, int32_t flags)
{
    SCRIPT_ICALL("QuellinEngine.Object::set_hideFlags(QuellinEngine.HideFlags)", void(QuellinEngine::Object*, int32_t))
    (obj.get(), flags);
}

int32_t UIObjectUtility::GetHideFlags(Ref<QuellinEngine::Object> obj)
{
    return SCRIPT_ICALL("QuellinEngine.Object::get_hideFlags()", int32_t(QuellinEngine::Object*))(obj.get());
}
} // namespace QuellinEngine::UI
