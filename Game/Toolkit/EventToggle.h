#pragma once
// EventToggle: an animation event handler that switches the first child of its game object on
// or off each time the event calls "Toggle", and counts the calls. Render scenes use it to show
// that a clip's events reach scripts.
//
//     Clip source: "events": [{"time": 1, "function": "Toggle"}]
//     Scene source: {"script": "Game.EventToggle"} beside the Animation playing that clip
#include "ScriptAPI/AnimationEvent.h"
#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
class EventToggle : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(EventToggle, QuellinEngine::CodeBehaviour);

public:
    int32_t toggles;

    void ctor();
    void Toggle(scriptrt::Ref<QuellinEngine::AnimationEvent> event);
};
} // namespace Game
