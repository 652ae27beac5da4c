#pragma once
// The user-authorization dialog: a hidden game object carrying the "UserAuthorizationDialog"
// script, made when the dialog is first asked for while it is requested and destroyed once it
// is no longer requested. The script-level GUI asks for it on every event.
//
//     UserAuthorizationState& state = GetUserAuthorizationState();
//     state.requested = 1;
//     Component* dialog = GetUserAuthorizationDialog(state);   // made once, then the same
//     state.requested = 0;
//     GetUserAuthorizationDialog(state);                       // destroyed: null
//
// Main thread only.
#include "Runtime/Core/Utilities/UserAuthorizationState.h"

class Component;

// The dialog's script component, or null: when the state's requested flag is 0 (an existing
// dialog is destroyed), or when the script could not be added.
Component* GetUserAuthorizationDialog(UserAuthorizationState& state);
