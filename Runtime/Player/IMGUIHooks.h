#pragma once
// The immediate-mode GUI's hooks into the layers above it, installed by the engine start-up: the
// OnGUI call of a script behaviour (IMGUI::InvokeOnGUI: the GUI state and clip stack begun,
// GUIUtility.BeginGUI, the method, GUIUtility.EndGUI, everything ended again, an exception
// reset and logged), the script behaviours' display masks and ID lists, the master event, the
// player's event queue and the display of the render hook.
//
//     InstallIMGUIHooks();      // the engine start-up, after the script runtime
//
// Main thread only.

#include <cstdint>

class IDList;

namespace IMGUI
{
// One OnGUI call of `method` on the script object of behaviour `instanceID`; true when the event
// ended used.
bool InvokeOnGUI(int32_t displayIndex, IDList& idList, int32_t useGUILayout, int32_t skinMode, void* method,
                 int32_t instanceID);
} // namespace IMGUI

void InstallIMGUIHooks();
