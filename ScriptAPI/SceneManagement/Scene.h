#pragma once
// QuellinEngine.SceneManagement.Scene: a loaded scene as script sees it, one integer handle; the
// name and build index are looked up natively on each read (a handle naming no scene gives a null
// name and build index -1).
//
//     Scene active = SceneManager::GetActiveScene();
//     int32_t index = active.get_buildIndex();
#include <cstdint>

#include "scriptrt/Enum.h"
#include "scriptrt/Object.h"

namespace System
{
class String;
}

namespace QuellinEngine::SceneManagement
{
// How a scene load treats the scenes already open; only Additive (1) keeps them.
enum class LoadSceneMode : int32_t
{
    Single = 0,
    Additive = 1,
};
SCRIPT_ENUM(LoadSceneMode, "QuellinEngine.SceneManagement", Single, Additive);

struct Scene
{
    SCRIPT_STRUCT(Scene);
    int32_t m_Handle;

    int32_t get_handle() const { return m_Handle; }
    scriptrt::Ref<System::String> get_name() const { return GetNameInternal(m_Handle); }
    int32_t get_buildIndex() const { return GetBuildIndexInternal(m_Handle); }
    // Only another boxed Scene with the same handle is equal.
    bool Equals(scriptrt::Ref<System::Object> other) const;
    int32_t GetHashCode() const { return m_Handle; }

    static scriptrt::Ref<System::String> GetNameInternal(int32_t sceneHandle);
    static int32_t GetBuildIndexInternal(int32_t sceneHandle);
};
} // namespace QuellinEngine::SceneManagement
