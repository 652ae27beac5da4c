#include "Game/Cameras/Effects/SelfDestructs.h"

#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void DelayedSelfDestruct::Start()
{
    StartCoroutine(DestroyLater());
}

Ref<System::Collections::IEnumerator> DelayedSelfDestruct::DestroyLater()
{
    co_yield QuellinEngine::WaitForSeconds::New(delay);
    QuellinEngine::Object::Destroy(get_gameObject());
}

void CountdownSelfDestruct::Update()
{
    lifetime -= QuellinEngine::Time::get_deltaTime();
    if (lifetime < 0.0f)
        QuellinEngine::Object::Destroy(get_gameObject());
}
} // namespace Game

SCRIPT_REFLECT(Game::DelayedSelfDestruct, "Game", SCRIPT_FIELD(delay), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(DestroyLater));
SCRIPT_REFLECT(Game::CountdownSelfDestruct, "Game", SCRIPT_FIELD(lifetime), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Update));
