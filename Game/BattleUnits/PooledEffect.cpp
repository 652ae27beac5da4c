#include "Game/BattleUnits/PooledEffect.h"

#include "Kits/Packages/Pooling/Pooling.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void PooledEffect::OnEnable()
{
    Invoke("ReturnToPool"_s, lifetime);
}

void PooledEffect::OnDisable()
{
    CancelInvoke("ReturnToPool"_s);
}

void PooledEffect::ReturnToPool()
{
    // Only copies the pool handed out go back to it; another copy just goes out of sight.
    scriptrt::Ref<Pooling::PooledInstance> marker = GetComponent<Pooling::PooledInstance>();
    if (marker != nullptr && marker->spawned)
        Pooling::Pools::Despawn(get_gameObject());
    else
        get_gameObject()->SetActive(false);
}
} // namespace Game

SCRIPT_REFLECT(Game::PooledEffect, "Game", SCRIPT_FIELD(lifetime), SCRIPT_METHOD(ctor), SCRIPT_METHOD(OnEnable),
               SCRIPT_METHOD(OnDisable), SCRIPT_METHOD(ReturnToPool));
