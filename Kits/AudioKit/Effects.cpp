// The built-in effects: biquad low- and high-pass, echo, distortion, chorus and the SFX reverb.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Kits/AudioKit/Internal.h"

namespace audiokit::detail
{
namespace
{
constexpr float kPi = 3.14159265358979f;

DSPParameterDesc Param(const char* name, const char* label, float min, float max, float def)
{
    DSPParameterDesc d{};
    d.min = min;
    d.max = max;
    d.defaultval = def;
    std::strncpy(d.name, name, sizeof d.name - 1);
    std::strncpy(d.label, label, sizeof d.label - 1);
    d.description = name;
    return d;
}

float DbToGain(float millibels)
{
    return millibels <= -10000 ? 0.0f : std::pow(10.0f, millibels / 2000.0f);
}

// RBJ biquad, one state per output channel; coefficients follow the parameters each block.
class Biquad : public Effect
{
public:
    explicit Biquad(bool highPass) : m_High(highPass) {}
    void setRate(int rate) override { m_Rate = rate; }
    void reset() override { std::memset(m_State, 0, sizeof m_State); }
    void process(const float* params, const float* in, float* out, unsigned frames, int channels) override
    {
        float cutoff = std::min(params[0], 0.49f * static_cast<float>(m_Rate));
        float q = std::max(params[1], 0.1f);
        float w = 2 * kPi * cutoff / static_cast<float>(m_Rate);
        float alpha = std::sin(w) / (2 * q), cw = std::cos(w);
        float b0, b1, b2;
        if (m_High)
        {
            b0 = (1 + cw) / 2;
            b1 = -(1 + cw);
            b2 = b0;
        }
        else
        {
            b0 = (1 - cw) / 2;
            b1 = 1 - cw;
            b2 = b0;
        }
        float a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
        b0 /= a0, b1 /= a0, b2 /= a0, a1 /= a0, a2 /= a0;
        for (int ch = 0; ch < channels && ch < 8; ++ch)
        {
            float* s = m_State[ch];
            for (unsigned i = 0; i < frames; ++i)
            {
                float x = in[i * channels + ch];
                float y = b0 * x + b1 * s[0] + b2 * s[1] - a1 * s[2] - a2 * s[3];
                s[1] = s[0];
                s[0] = x;
                s[3] = s[2];
                s[2] = std::fabs(y) < 1e-20f ? 0.0f : y;
                out[i * channels + ch] = y;
            }
        }
    }

private:
    bool m_High;
    int m_Rate = 22050;
    float m_State[8][4] = {};
};

class Echo : public Effect
{
public:
    void setRate(int rate) override
    {
        m_Rate = rate;
        m_Line.assign(static_cast<size_t>(rate) * 5 * 2 + 2, 0.0f);
        m_Pos = 0;
    }
    void reset() override { std::fill(m_Line.begin(), m_Line.end(), 0.0f), m_Pos = 0; }
    void process(const float* params, const float* in, float* out, unsigned frames, int channels) override
    {
        size_t capacity = m_Line.size() / 2;
        size_t delay = std::max<size_t>(1, std::min(capacity - 1, static_cast<size_t>(params[0] * m_Rate / 1000.0f)));
        float decay = params[1], dry = params[3], wet = params[4];
        for (unsigned i = 0; i < frames; ++i)
        {
            size_t read = (m_Pos + capacity - delay) % capacity;
            for (int ch = 0; ch < 2 && ch < channels; ++ch)
            {
                float x = in[i * channels + ch];
                float d = m_Line[read * 2 + ch];
                m_Line[m_Pos * 2 + ch] = x + d * decay;
                out[i * channels + ch] = x * dry + d * wet;
            }
            m_Pos = (m_Pos + 1) % capacity;
        }
    }

private:
    int m_Rate = 22050;
    std::vector<float> m_Line;
    size_t m_Pos = 0;
};

class Distortion : public Effect
{
public:
    void setRate(int) override {}
    void reset() override {}
    void process(const float* params, const float* in, float* out, unsigned frames, int channels) override
    {
        float level = std::min(params[0], 0.999f);
        float k = 2 * level / (1 - level);
        for (unsigned i = 0; i < frames * static_cast<unsigned>(channels); ++i)
        {
            float x = in[i];
            out[i] = (1 + k) * x / (1 + k * std::fabs(x));
        }
    }
};

class Chorus : public Effect
{
public:
    void setRate(int rate) override
    {
        m_Rate = rate;
        m_Line.assign(static_cast<size_t>(rate / 4) * 2 + 4, 0.0f);
        m_Pos = 0;
        m_Phase = 0;
    }
    void reset() override { std::fill(m_Line.begin(), m_Line.end(), 0.0f), m_Pos = 0, m_Phase = 0; }
    void process(const float* params, const float* in, float* out, unsigned frames, int channels) override
    {
        size_t capacity = m_Line.size() / 2;
        float base = params[4] * m_Rate / 1000.0f;
        float depth = params[6] * base;
        float feedback = params[7];
        for (unsigned i = 0; i < frames; ++i)
        {
            float taps[3];
            for (int t = 0; t < 3; ++t)
                taps[t] = base + depth * std::sin(m_Phase + t * 2 * kPi / 3);
            for (int ch = 0; ch < 2 && ch < channels; ++ch)
            {
                float x = in[i * channels + ch];
                float y = x * params[0], fb = 0;
                for (int t = 0; t < 3; ++t)
                {
                    float d = std::max(1.0f, std::min(taps[t], static_cast<float>(capacity - 2)));
                    float pos = static_cast<float>(m_Pos) - d + static_cast<float>(capacity);
                    size_t a = static_cast<size_t>(pos) % capacity, b = (a + 1) % capacity;
                    float frac = pos - std::floor(pos);
                    float s = m_Line[a * 2 + ch] + (m_Line[b * 2 + ch] - m_Line[a * 2 + ch]) * frac;
                    y += s * params[1 + t];
                    fb += s;
                }
                m_Line[m_Pos * 2 + ch] = x + fb * feedback / 3;
                out[i * channels + ch] = y;
            }
            m_Pos = (m_Pos + 1) % capacity;
            m_Phase += 2 * kPi * params[5] / static_cast<float>(m_Rate);
            if (m_Phase > 2 * kPi)
                m_Phase -= 2 * kPi;
        }
    }

private:
    int m_Rate = 22050;
    std::vector<float> m_Line;
    size_t m_Pos = 0;
    float m_Phase = 0;
};

// The coefficient a of a one-pole low-pass y += (1 - a)(x - y) whose gain at `w` (radians a
// sample) is `gain` (0..1]; 0, no filtering, for a gain of 1.
float OnePoleFor(float gain, float w)
{
    if (gain >= 0.9999f)
        return 0.0f;
    gain = std::max(gain, 1e-4f);
    const float g2 = gain * gain;
    const float b = (1.0f - g2 * std::cos(w)) / (1.0f - g2);
    return b - std::sqrt(std::max(0.0f, b * b - 1.0f));
}

// A Schroeder-Moorer reverb: eight damped combs in parallel, four all-passes in series, per
// channel; the comb feedback follows the decay time so that the tail falls 60 dB in it. The room
// takes its input through a low-pass that is RoomHF down at the HF reference and a shelf that is
// RoomLF down below the LF reference; each comb's damping makes the tail fall 60 dB at the HF
// reference in DecayHFRatio x DecayTime; the density spaces the combs' echoes (100%: the densest,
// 0%: twice as far apart).
class SfxReverb : public Effect
{
public:
    static constexpr float kSparsest = 2.0f; // comb lengths at 0% density, against 100%

    void setRate(int rate) override
    {
        m_Rate = rate;
        static const int kCombs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
        static const int kPasses[4] = {556, 441, 341, 225};
        float scale = static_cast<float>(rate) / 44100.0f;
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < 8; ++i)
            {
                m_CombBase[ch][i] = static_cast<size_t>((kCombs[i] + ch * 23) * scale) + 1;
                m_CombLen[ch][i] = m_CombBase[ch][i];
                m_Comb[ch][i].assign(static_cast<size_t>(static_cast<float>(m_CombBase[ch][i]) * kSparsest) + 1, 0.0f);
            }
            for (int i = 0; i < 4; ++i)
                m_Pass[ch][i].assign(static_cast<size_t>((kPasses[i] + ch * 23) * scale) + 1, 0.0f);
        }
        m_Pre.assign(static_cast<size_t>(rate / 2) * 2 + 2, 0.0f);
        reset();
    }
    void reset() override
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            for (auto& c : m_Comb[ch])
                std::fill(c.begin(), c.end(), 0.0f);
            for (auto& p : m_Pass[ch])
                std::fill(p.begin(), p.end(), 0.0f);
            std::memset(m_CombPos[ch], 0, sizeof m_CombPos[ch]);
            std::memset(m_PassPos[ch], 0, sizeof m_PassPos[ch]);
            std::memset(m_Damp[ch], 0, sizeof m_Damp[ch]);
        }
        std::memset(m_HighCut, 0, sizeof m_HighCut);
        std::memset(m_LowPart, 0, sizeof m_LowPart);
        std::fill(m_Pre.begin(), m_Pre.end(), 0.0f);
        m_PrePos = 0;
    }
    bool silent(const float* p) const override
    {
        // No dry path and no room: once the tail has died nothing comes out.
        return m_Silent && p[kReverbDryLevel] <= -10000 &&
               (p[kReverbRoom] <= -10000 || (p[kReverbReverbLevel] <= -10000 && p[kReverbReflectionsLevel] <= -10000));
    }
    void process(const float* p, const float* in, float* out, unsigned frames, int channels) override
    {
        float dry = DbToGain(p[kReverbDryLevel]);
        float room = DbToGain(p[kReverbRoom]);
        float wet = room * DbToGain(p[kReverbReverbLevel]) * 0.25f;
        // Early reflections: three taps after the reflections delay, before the tail builds.
        float reflections = room * DbToGain(p[kReverbReflectionsLevel]) / 3.0f;
        if (wet == 0.0f && reflections == 0.0f && m_Silent)
        {
            for (unsigned i = 0; i < frames * static_cast<unsigned>(channels); ++i)
                out[i] = in[i] * dry;
            return;
        }
        m_Silent = wet == 0.0f && reflections == 0.0f;
        float decay = std::max(0.1f, p[kReverbDecayTime]);
        const float nyquistish = 0.45f * static_cast<float>(m_Rate);
        const float hfRef = std::max(20.0f, std::min(nyquistish, p[kReverbHFReference]));
        const float lfRef = std::max(20.0f, std::min(nyquistish, p[kReverbLFReference]));
        const float wHF = 2.0f * kPi * hfRef / static_cast<float>(m_Rate);
        // The room's input: RoomHF at the HF reference, RoomLF below the LF reference.
        const float highCut = OnePoleFor(DbToGain(p[kReverbRoomHF]), wHF);
        const float lowShelf = 1.0f - DbToGain(p[kReverbRoomLF]);
        const float lowPole = std::exp(-2.0f * kPi * lfRef / static_cast<float>(m_Rate));
        // High frequencies decay in DecayHFRatio x DecayTime: a one-pole damping in each comb
        // whose gain at the HF reference makes up the difference of the two decays per pass.
        float hfRatio = std::max(0.1f, std::min(2.0f, p[kReverbDecayHFRatio]));
        const float density = std::max(0.0f, std::min(1.0f, p[kReverbDensity] / 100.0f));
        const float spacing = 1.0f + (kSparsest - 1.0f) * (1.0f - density);
        float damp[2][8];
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 8; ++i)
            {
                size_t length = std::min(m_Comb[ch][i].size(),
                                         static_cast<size_t>(static_cast<float>(m_CombBase[ch][i]) * spacing));
                if (length != m_CombLen[ch][i])
                {
                    m_CombLen[ch][i] = length;
                    m_CombPos[ch][i] %= length;
                }
                const float passes = static_cast<float>(length) / (decay * static_cast<float>(m_Rate));
                const float extra = hfRatio >= 1.0f ? 1.0f : std::pow(10.0f, -3.0f * passes * (1.0f / hfRatio - 1.0f));
                damp[ch][i] = OnePoleFor(extra, wHF);
            }
        float diffusion = std::max(0.0f, std::min(1.0f, p[kReverbDiffusion] / 100.0f)) * 0.6f;
        size_t preCap = m_Pre.size() / 2;
        size_t pre =
            std::min(preCap - 1, static_cast<size_t>((p[kReverbReverbDelay] + p[kReverbReflectionsDelay]) * m_Rate));
        size_t taps[3];
        for (int k = 0; k < 3; ++k)
            taps[k] =
                std::min(preCap - 1, static_cast<size_t>((p[kReverbReflectionsDelay] + 0.007f + 0.006f * k) * m_Rate));
        float g[2][8];
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 8; ++i)
                g[ch][i] = std::pow(10.0f, -3.0f * static_cast<float>(m_CombLen[ch][i]) / (decay * m_Rate));
        for (unsigned f = 0; f < frames; ++f)
        {
            for (int ch = 0; ch < 2 && ch < channels; ++ch)
            {
                float x = in[f * channels + ch];
                m_HighCut[ch] += (1.0f - highCut) * (x - m_HighCut[ch]);
                m_LowPart[ch] += (1.0f - lowPole) * (m_HighCut[ch] - m_LowPart[ch]);
                float roomIn = m_HighCut[ch] - lowShelf * m_LowPart[ch];
                if (std::fabs(m_HighCut[ch]) < 1e-20f)
                    m_HighCut[ch] = 0.0f;
                if (std::fabs(m_LowPart[ch]) < 1e-20f)
                    m_LowPart[ch] = 0.0f;
                m_Pre[m_PrePos * 2 + ch] = roomIn;
                size_t r = (m_PrePos + preCap - pre) % preCap;
                float feed = m_Pre[r * 2 + ch];
                float acc = 0;
                for (int i = 0; i < 8; ++i)
                {
                    auto& line = m_Comb[ch][i];
                    size_t& pos = m_CombPos[ch][i];
                    float y = line[pos];
                    const float a = damp[ch][i];
                    m_Damp[ch][i] = y * (1 - a) + m_Damp[ch][i] * a;
                    float v = feed + m_Damp[ch][i] * g[ch][i];
                    line[pos] = std::fabs(v) < 1e-20f ? 0.0f : v;
                    pos = (pos + 1) % m_CombLen[ch][i];
                    acc += y;
                }
                for (int i = 0; i < 4; ++i)
                {
                    auto& line = m_Pass[ch][i];
                    size_t& pos = m_PassPos[ch][i];
                    float b = line[pos];
                    float y = -acc * diffusion + b;
                    line[pos] = acc + b * diffusion;
                    pos = (pos + 1) % line.size();
                    acc = y;
                }
                float early = 0;
                if (reflections != 0.0f)
                    for (size_t tap : taps)
                        early += m_Pre[((m_PrePos + preCap - tap) % preCap) * 2 + ch];
                out[f * channels + ch] = x * dry + acc * wet + early * reflections;
            }
            m_PrePos = (m_PrePos + 1) % preCap;
        }
    }

private:
    int m_Rate = 22050;
    bool m_Silent = false;
    std::vector<float> m_Comb[2][8]; // long enough for the sparsest spacing
    size_t m_CombBase[2][8] = {};    // lengths at 100% density
    size_t m_CombLen[2][8] = {};     // lengths in use
    std::vector<float> m_Pass[2][4];
    float m_HighCut[2] = {}; // the room input's low-pass
    float m_LowPart[2] = {}; // its part below the LF reference
    size_t m_CombPos[2][8] = {};
    size_t m_PassPos[2][4] = {};
    float m_Damp[2][8] = {};
    std::vector<float> m_Pre;
    size_t m_PrePos = 0;
};
} // namespace

std::unique_ptr<Effect> MakeEffect(DSPType type, std::vector<float>& params, std::vector<DSPParameterDesc>& d)
{
    std::unique_ptr<Effect> e;
    switch (type)
    {
        case kDSPTypeLowPass:
        case kDSPTypeHighPass:
            d = {Param("Cutoff freq", "Hz", 10, 22000, type == kDSPTypeLowPass ? 5000.0f : 5000.0f),
                 Param("Resonance", "", 1, 10, 1)};
            e = std::make_unique<Biquad>(type == kDSPTypeHighPass);
            break;
        case kDSPTypeEcho:
            d = {Param("Delay", "ms", 10, 5000, 500), Param("Decay", "", 0, 1, 0.5f),
                 Param("Max channels", "", 0, 16, 0), Param("Drymix", "", 0, 1, 1), Param("Wetmix", "", 0, 1, 1)};
            e = std::make_unique<Echo>();
            break;
        case kDSPTypeDistortion:
            d = {Param("Level", "", 0, 1, 0.5f)};
            e = std::make_unique<Distortion>();
            break;
        case kDSPTypeChorus:
            d = {Param("Dry mix", "", 0, 1, 0.5f),       Param("Wet mix tap 1", "", 0, 1, 0.5f),
                 Param("Wet mix tap 2", "", 0, 1, 0.5f), Param("Wet mix tap 3", "", 0, 1, 0.5f),
                 Param("Delay", "ms", 0.1f, 100, 40),    Param("Mod rate", "Hz", 0, 20, 0.8f),
                 Param("Mod depth", "", 0, 1, 0.03f),    Param("Feedback", "", 0, 1, 0)};
            e = std::make_unique<Chorus>();
            break;
        case kDSPTypeSFXReverb:
            d = {Param("Dry Level", "mB", -10000, 0, 0),      Param("Room", "mB", -10000, 0, -10000),
                 Param("Room HF", "mB", -10000, 0, 0),        Param("Decay Time", "s", 0.1f, 20, 1),
                 Param("Decay HF Ratio", "", 0.1f, 2, 0.5f),  Param("Reflections", "mB", -10000, 1000, -10000),
                 Param("Reflect Delay", "s", 0, 0.3f, 0.02f), Param("Reverb", "mB", -10000, 2000, 0),
                 Param("Reverb Delay", "s", 0, 0.1f, 0.04f),  Param("Diffusion", "%", 0, 100, 100),
                 Param("Density", "%", 0, 100, 100),          Param("HF Reference", "Hz", 20, 20000, 5000),
                 Param("Room LF", "mB", -10000, 0, 0),        Param("LF Reference", "Hz", 20, 10000, 250)};
            e = std::make_unique<SfxReverb>();
            break;
        default: return nullptr;
    }
    params.clear();
    for (const DSPParameterDesc& p : d)
        params.push_back(p.defaultval);
    return e;
}
} // namespace audiokit::detail
