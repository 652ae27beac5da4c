#include "Game/Cameras/Effects/SelfDestructs.h"

#include "Kits/Packages/Pooling/Pooling.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/ParticleSystem.h"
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

void ParticleAutoRelease::OnEnable()
{
    StartCoroutine("WatchParticles"_s);
}

bool ParticleAutoRelease::AnyAlive()
{
    if (Ref<QuellinEngine::ParticleSystem> system = GetComponent<QuellinEngine::ParticleSystem>())
        return system->IsAlive(true);
    // An effect whose systems are all on child objects (the explosion's fireball, debris and
    // smoke) lives while any of them does.
    Ref<scriptrt::Array<Ref<QuellinEngine::ParticleSystem>>> systems =
        GetComponentsInChildren<QuellinEngine::ParticleSystem>();
    for (int64_t i = 0; systems != nullptr && i < systems->get_Length(); ++i)
        if ((*systems)[i] != nullptr && (*systems)[i]->IsAlive(false))
            return true;
    return false;
}

Ref<System::Collections::IEnumerator> ParticleAutoRelease::WatchParticles()
{
    for (;;)
    {
        co_yield QuellinEngine::WaitForSeconds::New(0.5f);
        if (AnyAlive())
            continue;
        Ref<QuellinEngine::GameObject> object = get_gameObject();
        if (!onlyDeactivate)
            QuellinEngine::Object::Destroy(object);
        else if (returnToPool && GetComponent<Pooling::PooledInstance>() != nullptr)
            Pooling::Pools::Despawn(object);
        else if (returnToPool)
            QuellinEngine::Object::Destroy(object); // made without the pool: nobody would take it back
        else
            object->SetActive(false);
        co_return;
    }
}
} // namespace Game

SCRIPT_REFLECT(Game::DelayedSelfDestruct, "Game", SCRIPT_FIELD(delay), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(DestroyLater));
SCRIPT_REFLECT(Game::CountdownSelfDestruct, "Game", SCRIPT_FIELD(lifetime), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Update));
SCRIPT_REFLECT(Game::ParticleAutoRelease, "Game", SCRIPT_FIELD(onlyDeactivate), SCRIPT_FIELD(returnToPool),
               SCRIPT_METHOD(OnEnable), SCRIPT_METHOD(WatchParticles), SCRIPT_METHOD(AnyAlive));
