#pragma once
// The builder's mixers step: every Content/audio/mixers/<name>.json becomes an AudioMixer named
// "audio/mixers/<name>" in sharedassets0.assets, with its groups ("audio/mixers/<name>#<group
// path>", the path the group names from the master down: "Master/Music") and its snapshots
// ("audio/mixers/<name>@<snapshot>"). Sources name a group ("OutputAudioMixerGroup":
// "@asset:audio/mixers/Main#Master/Music"), behaviours a snapshot by its asset name.
//
//     {
//       "master": {"name": "Master", "volume": 0, "pitch": 1,
//                  "children": [
//                    {"name": "Music", "effects": [{"type": "duck", "params": {"Threshold": -30}}]},
//                    {"name": "Voice", "mute": false, "solo": false, "bypassEffects": false,
//                     "effects": [{"type": "lowpass", "wet": 0, "params": {"Cutoff freq": 3000}},
//                                 {"type": "send", "to": "Master/Music/duck", "level": 0}]}]},
//       "snapshots": [{"name": "Normal"},
//                     {"name": "Quiet", "values": {"Master/Music/volume": -20},
//                      "transitions": {"Master/Music/volume": "smoothstep"}}],
//       "startSnapshot": "Normal",
//       "exposed": {"MusicVolume": "Master/Music/volume"},
//       "suspendThreshold": -80, "enableSuspend": true, "updateMode": "scaled",
//       "outputGroup": "@asset:audio/mixers/Other#Master/Sfx"
//     }
//
// Parameters are named "<group path>/volume" (decibels) and "/pitch" (a factor), "<group
// path>/<effect>/wet" (decibels; an effect has a wet level only when "wet" is given), a send's
// "<group path>/<effect>/level" and "<group path>/<effect>/<parameter>" by the effect's own
// parameter names. An effect is named by "name", else by its type, unique within its group.
// Types: "attenuation", "send", "receive", "duck", the kit's "lowpass", "highpass", "echo",
// "distortion", "chorus", "sfxreverb", and "plugin" with "plugin": "<effect name>" (a native
// plug-in's effect, found by that name when the mixer runs; named after it by default; its
// "params" are taken as written, in the plug-in's own order). Every snapshot starts from the defaults; the transitions
// are "linear", "smoothstep", "squared", "sqrt", "immediate" (the target at once) and "atEnd"
// (the target once the transition is done). GUIDs are hashed from the names, so rebuilds are
// byte-identical. Errors read "<file>: <member path>: <reason>".

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioMixer.h"

struct ContentKind;

// What one source gives: the constant and the objects' facts, before any object is made.
struct AudioMixerSource
{
    AudioMixerConstantData constant;
    std::vector<std::string> groupPaths;         // in constant order, the master first
    std::vector<std::string> groupNames;         // the last part of each path
    std::vector<std::vector<uint32_t>> children; // per group, its children's indices
    std::vector<std::string> snapshotNames;      // in constant order
    std::vector<std::string> parameterNames;     // in value order
    uint32_t startSnapshot = 0;
    float suspendThreshold = -80.0f;
    bool enableSuspend = true;
    int32_t updateMode = 0;
    std::string outputGroup; // "audio/mixers/<name>#<group path>", or empty
};

// "<member path>: <reason>" of the first fault, or empty.
std::string ReadAudioMixerSource(const std::string& mixerName, const std::string& text, AudioMixerSource& out);

ContentKind AudioMixerSourceKind();
