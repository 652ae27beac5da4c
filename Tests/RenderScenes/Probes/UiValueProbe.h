#pragma once
// UiValueProbe: a render-scene probe that listens to the click or value event of the control on
// its object (button, toggle, slider, scrollbar, drop-down or input field) and logs each as
// "probe: NAME #N VALUE" (N counts that control's events from 1; "click" for a button, "on" or
// "off" for a toggle, floats to two decimals, the index for a drop-down, the text for an input
// field), and at frame `finalFrame` (when above 0) the control's value as
// "probe: NAME final VALUE". An input field's edit ends are logged as "probe: NAME end-edit TEXT".
// A scroll rect logs no events (its position changes every frame it moves); its final value is its
// normalized position, "X Y".
//
//     Scene source: {"script": "Probes.UiValueProbe", "fields": {"finalFrame": 50}}   beside a Slider
#include <cstdint>
#include <string>

#include "ScriptAPI/CodeBehaviour.h"

namespace Probes
{
class UiValueProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(UiValueProbe, QuellinEngine::CodeBehaviour);

public:
    void Start();
    void Update();

    int32_t finalFrame;

private:
    friend struct scriptrt::Reflect<UiValueProbe>;
    void Note(const std::string& value);
    void OnClick();
    void OnToggle(bool on);
    void OnFloat(float value);
    void OnIndex(int32_t index);
    void OnText(scriptrt::Ref<System::String> text);
    void OnEditEnd(scriptrt::Ref<System::String> text);
    std::string CurrentValue();
    int32_t events; // received so far
    int32_t frames;
};
} // namespace Probes
