#include "Game/Records/PersistentRoot.h"

#include "ScriptAPI/GameObject.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void PersistentRoot::Awake()
{
    QuellinEngine::Object::DontDestroyOnLoad(get_gameObject());
}
} // namespace Game

SCRIPT_REFLECT(Game::PersistentRoot, "Game");
