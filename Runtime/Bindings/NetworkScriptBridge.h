#pragma once
// The legacy networking's script bridge (calls by name on scripts, OnSerializeNetworkView,
// OnNetworkInstantiate, the names of [RPC] methods): installed by the engine start-up when the
// script runtime runs.
void InstallNetworkScriptBridge(bool install);
