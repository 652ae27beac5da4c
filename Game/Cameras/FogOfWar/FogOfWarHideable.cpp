#include "Game/Cameras/FogOfWar/FogOfWarHideable.h"

#include "Game/Cameras/FogOfWar/FogOfWar.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Reflect.h"

namespace Game
{
namespace
{
// The checks' random phase comes from a generator of their own: drawing it from the engine's
// random sequence would make a seeded battle's gunnery depend on how many objects can hide.
float PhaseValue()
{
    static uint32_t state = 0x9E3779B9u;
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) * (1.0f / 16777216.0f);
}
} // namespace

void FogOfWarHideable::ctor()
{
    isVisible = true;
    refreshRequested = true;
}

void FogOfWarHideable::Awake()
{
    cachedTransform = get_transform();
}

void FogOfWarHideable::Update()
{
    if (nextCheckTime < QuellinEngine::Time::get_time())
        Check();
}

void FogOfWarHideable::Check()
{
    nextCheckTime = QuellinEngine::Time::get_time() + 0.075f + PhaseValue() * 0.05f;
    if (!FogOfWar::S().Instance)
    {
        set_enabled(false);
        return;
    }
    if (refreshRequested)
        renderers = GetComponentsInChildren<QuellinEngine::Renderer>();
    const bool visible = !alwaysHidden && FogOfWar::IsPositionVisible(cachedTransform->get_position());
    if (!refreshRequested && visible == isVisible)
        return;
    refreshRequested = false;
    isVisible = visible;
    for (int32_t i = 0; renderers != nullptr && i < renderers->get_Length(); ++i)
    {
        Ref<QuellinEngine::Renderer> renderer = (*renderers)[i];
        if (renderer)
            renderer->set_enabled(isVisible);
        else
        {
            // Gone since the renderers were gathered: look again at the next frame.
            refreshRequested = true;
            nextCheckTime = QuellinEngine::Time::get_time();
        }
    }
}
} // namespace Game

SCRIPT_REFLECT(Game::FogOfWarHideable, "Game", SCRIPT_FIELD(cachedTransform), SCRIPT_FIELD(renderers),
               SCRIPT_FIELD(nextCheckTime), SCRIPT_FIELD(isVisible), SCRIPT_FIELD(refreshRequested),
               SCRIPT_FIELD(alwaysHidden), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Awake), SCRIPT_METHOD(Update),
               SCRIPT_METHOD(Check), SCRIPT_METHOD(get_IsVisible), SCRIPT_METHOD(RequestRefresh));
