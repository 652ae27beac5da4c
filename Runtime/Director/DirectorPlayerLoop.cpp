#include "Runtime/Director/DirectorPlayerLoop.h"

#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"

namespace
{
DirectorPlayerLoopHooks g_Hooks;

void TimeUpdate()
{
    DirectorManager& director = GetDirectorManager();
    director.SetFrameTimes(g_Hooks.getFrameTimes != nullptr ? g_Hooks.getFrameTimes() : DirectorFrameTimes{});
    director.UpdatePerFrameTimes();
}

void FixedTimeUpdate()
{
    if (!IsWorldPlayingThisFrame())
        return;
    DirectorManager& director = GetDirectorManager();
    if (g_Hooks.getFrameTimes != nullptr)
        director.SetFrameTimes(g_Hooks.getFrameTimes());
    director.UpdateFixedTimes();
}

template<int Phase, bool WhilePlayingOnly>
void Process()
{
    if (WhilePlayingOnly && !IsWorldPlayingThisFrame())
        return;
    GetDirectorManager().ProcessFrame(Phase);
}

void ProcessLast()
{
    if (!IsPlayerRendering() || g_Hooks.isDeviceValid == nullptr || !g_Hooks.isDeviceValid())
        return;
    GetDirectorManager().ProcessFrame(6);
}

struct Place
{
    int index;
    PlayerLoopCallback* callback;
};

const Place kPlaces[] = {
    {kPlayerLoopDirectorTimeUpdate, &TimeUpdate},        {kPlayerLoopDirectorFixedTimeUpdate, &FixedTimeUpdate},
    {kPlayerLoopDirectorFixedPhase0, &Process<0, true>}, {kPlayerLoopDirectorFixedPhase1, &Process<1, true>},
    {kPlayerLoopDirectorPhase2, &Process<2, false>},     {kPlayerLoopDirectorPhase3, &Process<3, true>},
    {kPlayerLoopDirectorPhase4, &Process<4, true>},      {kPlayerLoopDirectorPhase5, &Process<5, false>},
    {kPlayerLoopDirectorPhase6, &ProcessLast},
};
} // namespace

void InstallDirectorPlayerLoop(const DirectorPlayerLoopHooks& hooks)
{
    g_Hooks = hooks;
    for (const Place& place : kPlaces)
        PlayerLoopCallbacks[place.index] = place.callback;
}

void UninstallDirectorPlayerLoop()
{
    for (const Place& place : kPlaces)
        if (PlayerLoopCallbacks[place.index] == place.callback)
            PlayerLoopCallbacks[place.index] = nullptr;
    g_Hooks = {};
}
