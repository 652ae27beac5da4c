#pragma once
// The builder's controllers step: every Content/controllers/**/<name>.json becomes an
// AnimatorController named "controllers/<name>" in sharedassets0.assets (an Animator names it:
// "m_Controller": "@asset:controllers/Soldier"). A source lists the parameters and the layers; a
// layer owns a state machine (or plays another layer's in step, with motions of its own), whose
// states play a clip or a blend tree, with transitions by parameter name, any-state transitions
// and sub-state machines with their entry and exit:
//
//     {
//       "parameters": [{"name": "Speed", "type": "float", "default": 0}, {"name": "Jump", "type": "trigger"}],
//       "layers": [{
//         "name": "Base",
//         "stateMachine": {
//           "defaultState": "Idle",
//           "states": [
//             {"name": "Idle", "motion": "@asset:clips/Idle",
//              "transitions": [{"to": "Move", "duration": 0.25,
//                               "conditions": [{"parameter": "Speed", "mode": "greater", "threshold": 0.1}]}]},
//             {"name": "Move", "blendTree": {"type": "1d", "parameter": "Speed", "children": [
//                 {"motion": "@asset:clips/Walk", "threshold": 0}, {"motion": "@asset:clips/Run", "threshold": 1}]},
//              "behaviours": [{"script": "Game.StepSounds", "fields": {"volume": 0.5}}]}],
//           "anyStateTransitions": [{"to": "Jump", "conditions": [{"parameter": "Jump"}]}],
//           "stateMachines": [{"name": "Air", "defaultState": "Rise", "states": [...],
//                              "exitTransitions": [{"to": "Idle"}]}]
//         }
//       }]
//     }
//
// Parameter types: "float", "int", "bool", "trigger". Condition modes: "if", "ifNot" (bools and
// triggers; "if" when left out), "greater", "less", "equals", "notEqual". A transition's "to" is a
// state, a sub-state machine (its entry) or "exit" (the enclosing machine's exit, which takes its
// "exitTransitions", else enters its parent again; the top machine's exit enters it again). Blend
// tree types: "1d", "simpleDirectional2d", "freeformDirectional2d", "freeformCartesian2d",
// "direct"; children are clips ("motion") or nested trees ("blendTree"), with "threshold",
// "position" [x, y] or "parameter" (direct) and "timeScale", "cycleOffset", "mirror". Behaviours are
// stored as data objects of their script class. Hashes are the CRC-32 of the names; a state's path
// is "<sub-state machines>.<name>" and its full path "<layer>.<path>".

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Serialize/Json/JsonTempAllocator.h"

class AnimationClip;
class AnimatorController;
class Object;

struct ControllerSourceHooks
{
    // The clip a "motion" names ("@asset:clips/Walk"); null with the reason.
    std::function<AnimationClip*(const std::string& reference, std::string& reason)> clip;
    // A behaviour from its source ({"script": ..., "fields": ...}) at a member path; null with the
    // reason.
    std::function<Object*(const JsonValue& source, const std::string& path, std::string& reason)> behaviour;
};

// Fills the controller's constant, names, clips, behaviours and their table from the source; an
// error is "<where>: <member path>: <reason>".
std::string FillControllerFromJson(AnimatorController& controller, const JsonValue& source, const std::string& where,
                                   const ControllerSourceHooks& hooks);

// The lines --dump adds for a stored controller (empty for other classes): its layers, state
// counts, parameters, clips and behaviours.
std::string DescribeStoredController(int32_t classID, const std::vector<uint8_t>& bytes);

struct ContentKind;
ContentKind ControllerSourceKind();
