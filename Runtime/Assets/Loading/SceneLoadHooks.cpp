// The scene load hooks live apart from the load operation, so that installing them does not
// link the scene loader (and the bundle registry behind it) into programs that never load a scene.
#include "Runtime/Assets/Loading/LoadSceneOperation.h"

namespace
{
const SceneLoadHooks* s_Hooks = nullptr;
}

void SetSceneLoadHooks(const SceneLoadHooks* hooks)
{
    s_Hooks = hooks;
}

const SceneLoadHooks* GetSceneLoadHooks()
{
    return s_Hooks;
}
