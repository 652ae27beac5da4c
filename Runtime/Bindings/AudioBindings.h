#pragma once
// The audio module's table into script code (Runtime/Audio/AudioScriptingHooks.h), filled here
// and installed by the engine start-up while the script runtime runs.
//
//     SetAudioScriptingHooks(&GetAudioScriptingHooksForScripts());

struct AudioScriptingHooks;

const AudioScriptingHooks& GetAudioScriptingHooksForScripts();
