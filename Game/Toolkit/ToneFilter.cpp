#include "Game/Toolkit/ToneFilter.h"

#include <cmath>

#include "scriptrt/Reflect.h"

namespace Game
{
void ToneFilter::OnAudioFilterRead(scriptrt::Ref<scriptrt::Array<float>> data, int32_t channels)
{
    if (data == nullptr || channels <= 0 || sampleRate <= 0)
        return;
    float* samples = data->data();
    const int64_t frames = data->get_LongLength() / channels;
    const double step = 2.0 * M_PI * frequency / sampleRate;
    for (int64_t frame = 0; frame < frames; ++frame)
    {
        const float v = amplitude * static_cast<float>(std::sin(m_Phase));
        m_Phase += step;
        for (int32_t c = 0; c < channels; ++c)
            samples[frame * channels + c] += v;
    }
    // Keeps the phase small so long runs lose no precision.
    m_Phase = std::fmod(m_Phase, 2.0 * M_PI);
    ++blocks;
}
} // namespace Game

SCRIPT_REFLECT(Game::ToneFilter, "Game", SCRIPT_FIELD(frequency), SCRIPT_FIELD(amplitude), SCRIPT_FIELD(sampleRate),
               SCRIPT_FIELD(blocks), SCRIPT_PRIVATE_FIELD(m_Phase, SCRIPT_NONSERIALIZED),
               SCRIPT_METHOD(OnAudioFilterRead));
