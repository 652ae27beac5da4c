#include "ScriptAPI/SceneManagement/Scene.h"

#include "scriptrt/Box.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::SceneManagement
{
bool Scene::Equals(scriptrt::Ref<System::Object> other) const
{
    System::Object* o = other.object();
    if (o == nullptr || o->GetClassInfo() != Class())
        return false;
    return scriptrt::Unbox<Scene>(other).m_Handle == m_Handle;
}

scriptrt::Ref<System::String> Scene::GetNameInternal(int32_t sceneHandle)
{
    return scriptrt::Ref<System::String>(SCRIPT_ICALL(
        "QuellinEngine.SceneManagement.Scene::GetNameInternal(System.Int32)", System::String * (int32_t))(sceneHandle));
}

int32_t Scene::GetBuildIndexInternal(int32_t sceneHandle)
{
    return SCRIPT_ICALL("QuellinEngine.SceneManagement.Scene::GetBuildIndexInternal(System.Int32)",
                        int32_t(int32_t))(sceneHandle);
}
} // namespace QuellinEngine::SceneManagement

SCRIPT_REFLECT(QuellinEngine::SceneManagement::Scene, "QuellinEngine.SceneManagement", SCRIPT_FIELD(m_Handle),
               SCRIPT_PROPERTY(handle), SCRIPT_PROPERTY(name), SCRIPT_PROPERTY(buildIndex), SCRIPT_METHOD(Equals),
               SCRIPT_METHOD(GetHashCode), SCRIPT_METHOD(GetNameInternal), SCRIPT_METHOD(GetBuildIndexInternal));
static_assert(sizeof(QuellinEngine::SceneManagement::Scene) == 4, "Scene is its handle");
