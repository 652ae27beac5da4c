#pragma once
// The legacy networking's script bridge (calls by name on scripts, OnSerializeNetworkView,
// OnNetworkInstantiate, the names of [RPC] methods): installed by the engine start-up when the
// script runtime runs.
void InstallNetworkScriptBridge(bool install);

#include <string>

#include "Kits/NetworkingKit/BitStream.h"
#include "Runtime/Scripting/ScriptingApi.h"

// Writes a script's call arguments (a managed object[]; null for none) as the receiving side's
// parameters decode them: false, with the reason in `error`, for an argument that cannot travel.
bool WriteScriptRPCArguments(ScriptingArrayPtr arguments, netkit::BitStream& stream, std::string& error);
