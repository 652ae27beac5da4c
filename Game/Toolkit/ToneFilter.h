#pragma once
// ToneFilter: a script audio filter that adds a sine of `frequency` Hz (amplitude `amplitude`) to
// every channel of each block the mixer hands it, at the output rate `sampleRate`. Tests and
// scenes use it to hear that script filters run: the tone appears in the mix wherever its unit
// sits.
//
//     Scene source: {"script": "Game.ToneFilter", "fields": {"frequency": 440, "sampleRate": 22050}}
#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/Array.h"

namespace Game
{
class ToneFilter : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ToneFilter, QuellinEngine::CodeBehaviour);

public:
    float frequency = 440.0f;
    float amplitude = 0.25f;
    int32_t sampleRate = 22050;
    // Blocks processed so far (read by tests).
    int32_t blocks = 0;

    void OnAudioFilterRead(scriptrt::Ref<scriptrt::Array<float>> data, int32_t channels);

private:
    double m_Phase = 0.0;
};
} // namespace Game
