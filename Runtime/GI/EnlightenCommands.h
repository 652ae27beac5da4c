#pragma once
// Commands to the GI kit's solve thread: queued in order while the kit's worker runs, executed at
// once on the calling thread when it does not (then they take effect before the call returns).
//
//     EnqueueSetParameter<Enlighten::BaseSystem, Geo::GeoGuid>(manager, systemGuid,
//                                                              &Enlighten::BaseSystem::SetEnvironment,
//                                                              environmentGuid);
//
// Main thread only. What a queued command refers to must stay untouched until the kit ran it.

#include "Kits/GI/EnlightenUpdateManager.h"

template<class Command>
void EnqueueCommand(Enlighten::MultithreadCpuUpdateManager& manager, const Command& command)
{
    Enlighten::MultithreadCpuWorker* worker = manager.GetWorker();
    if (worker == nullptr)
        return;
    if (worker->IsQueuingCommands())
        worker->EnqueueCommand(command);
    else
    {
        Command now(command);
        now.Execute(worker);
    }
}

// Sets a parameter of the system or probe set with GUID `target`; nothing when the kit holds no
// object with that GUID.
template<class Object, class Parameter>
void EnqueueSetParameter(Enlighten::MultithreadCpuUpdateManager& manager, const Geo::GeoGuid& target,
                         typename Enlighten::SetParameterCommand<Object, Parameter>::Setter setter,
                         const Parameter& parameter)
{
    EnqueueCommand(manager, Enlighten::SetParameterCommand<Object, Parameter>(target, parameter, setter));
}
