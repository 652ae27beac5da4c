// Channels: playing a sound or a unit, their settings, and the voice that renders them into the
// graph (delays on the DSP clock, resampling, ramped gains, panning).
//
// [SECTION] rendering   [SECTION] Playing   [SECTION] Channel
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Kits/AudioKit/Internal.h"

namespace audiokit
{
using namespace detail;

#define AK_CHANNEL()                                               \
    ChannelImpl* self = static_cast<ChannelImpl*>(this);           \
    std::lock_guard<std::recursive_mutex> guard_(self->sys->lock); \
    if (!self->alive)                                              \
        return kErrInvalidHandle;

// =============================================================================================
// [SECTION] rendering
namespace detail
{
static float SendGain(int roomMillibels)
{
    if (roomMillibels <= -10000)
        return 0.0f;
    return std::pow(10.0f, static_cast<float>(std::min(roomMillibels, 1000)) / 2000.0f);
}

void DetachChannelFromGroup(ChannelImpl* c)
{
    if (!c->group)
        return;
    auto& list = c->group->channels;
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
    for (ConnectionImpl* o : std::vector<ConnectionImpl*>(c->voice->outputs))
        if (o != c->reverbSend)
            Disconnect(o);
    c->group = nullptr;
}

void AttachChannelToGroup(ChannelImpl* c, GroupImpl* g)
{
    DetachChannelFromGroup(c);
    c->group = g;
    g->channels.push_back(c);
    Connect(g->fader, c->voice, 1.0f);
}

bool EffectivelyPaused(ChannelImpl* c)
{
    if (c->paused)
        return true;
    for (GroupImpl* g = c->group; g; g = g->parent)
        if (g->paused)
            return true;
    return false;
}

void PauseSpans::pause(uint64_t frame)
{
    if (open())
        return;
    if (count > 0 && to[count - 1] >= frame)
    {
        // Paused again where the last span ended: that span goes on.
        to[count - 1] = UINT64_MAX;
        return;
    }
    from.resize(static_cast<size_t>(count));
    to.resize(static_cast<size_t>(count));
    from.push_back(frame);
    to.push_back(UINT64_MAX);
    ++count;
}

void PauseSpans::resume(uint64_t frame)
{
    if (!open())
        return;
    if (frame <= from[count - 1])
        --count;
    else
        to[count - 1] = frame;
}

void PauseSpans::forget(uint64_t frame)
{
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (to[i] > frame)
        {
            from[kept] = from[i];
            to[kept] = to[i];
            ++kept;
        }
    count = kept;
}

namespace
{
// The channel leaves its caller: its slot, its group's list and its sound's count, and its end
// waits for the next update. The voice is not touched.
void LeaveCaller(ChannelImpl* c)
{
    c->ended = true;
    SystemImpl* sys = c->sys;
    if (c->index >= 0 && c->index < static_cast<int>(sys->slots.size()) && sys->slots[c->index] == c)
        sys->slots[c->index] = nullptr;
    if (c->sound && c->sound->playing > 0)
        --c->sound->playing;
    sys->endedChannels.push_back(c);
}

// The voice leaves the graph.
void SilenceVoice(ChannelImpl* c)
{
    DetachChannelFromGroup(c);
    while (!c->voice->inputs.empty())
        Disconnect(c->voice->inputs.back());
    while (!c->voice->outputs.empty())
        Disconnect(c->voice->outputs.back());
    c->reverbSend = nullptr;
    c->voice->alive = false;
    c->voice->voiceOf = nullptr;
    c->own.reset();
    if (c->tail)
    {
        c->tail = false;
        auto& tails = c->sys->tails;
        tails.erase(std::remove(tails.begin(), tails.end(), c), tails.end());
    }
}
} // namespace

void EndChannel(ChannelImpl* c)
{
    if (c->ended)
        return;
    LeaveCaller(c);
    SilenceVoice(c);
}

void StopChannel(ChannelImpl* c)
{
    if (c->ended)
        return;
    SystemImpl* sys = c->sys;
    const uint64_t at = sys->lockstep ? sys->presentFrame() : 0;
    if (at <= sys->dspClock)
    {
        EndChannel(c);
        return;
    }
    // Out of its group's list (the group no longer has it), still fed into its fader.
    LeaveCaller(c);
    if (c->group)
    {
        auto& list = c->group->channels;
        list.erase(std::remove(list.begin(), list.end(), c), list.end());
    }
    c->tail = true;
    c->tailUntil = at;
    sys->tails.push_back(c);
}

void SilenceTail(ChannelImpl* c)
{
    if (c->tail)
        SilenceVoice(c);
}

namespace
{
bool Looping(const ChannelImpl* c)
{
    return (c->mode & (kModeLoopNormal | kModeLoopBidi)) != 0 && c->loopsLeft != 0;
}

// One source frame of a decoded sample (frame index within the sound), folded to stereo.
inline void Frame(const SoundImpl* s, int64_t index, float& l, float& r)
{
    const float* p = s->data.data() + index * s->channels;
    if (s->channels == 1)
    {
        l = r = p[0];
    }
    else if (s->channels == 2)
    {
        l = p[0];
        r = p[1];
    }
    else
    {
        l = r = 0;
        for (int ch = 0; ch < s->channels; ++ch)
            (ch & 1 ? r : l) += p[ch];
        float scale = 2.0f / static_cast<float>(s->channels);
        l *= scale;
        r *= scale;
    }
}

// `n` mono frames from position `p` whose next samples all lie inside the data, added to `out`
// with gains ramping by (dl, dr) a frame; answers the new position.
__attribute__((noinline)) double MonoRun(const float* __restrict d, float* __restrict out, unsigned n, double p,
                                         double step, float& glInOut, float& grInOut, float dl, float dr)
{
    float gl = glInOut, gr = grInOut;
    for (unsigned k = 0; k < n; ++k)
    {
        const int64_t i0 = static_cast<int64_t>(p);
        const float t = static_cast<float>(p - static_cast<double>(i0));
        const float a = d[i0], v = a + (d[i0 + 1] - a) * t;
        gl += dl;
        gr += dr;
        out[k * 2] += v * gl;
        out[k * 2 + 1] += v * gr;
        p += step;
    }
    glInOut = gl;
    grInOut = gr;
    return p;
}

bool RenderSample(ChannelImpl* c, float* out, unsigned count, double step, float gl0, float gl1, float gr0, float gr1);

// A ping-pong loop: forwards to the loop end, backwards to the loop start, each turn a pass.
bool RenderBidi(ChannelImpl* c, float* out, unsigned count, double step, float gl0, float gl1, float gr0, float gr1,
                int64_t loopStart, int64_t loopEndEx)
{
    SoundImpl* s = c->sound;
    const double first = static_cast<double>(loopStart), last = static_cast<double>(loopEndEx - 1);
    const float dl = (gl1 - gl0) / static_cast<float>(count), dr = (gr1 - gr0) / static_cast<float>(count);
    float gl = gl0, gr = gr0;
    double p = c->position;
    for (unsigned i = 0; i < count; ++i)
    {
        if (!c->reverse && p > last && last > first)
        {
            p = std::max(first, 2 * last - p);
            c->reverse = true;
        }
        else if (c->reverse && p < first)
        {
            p = std::min(last, 2 * first - p);
            c->reverse = false;
            if (c->loopsLeft > 0 && --c->loopsLeft == 0)
            {
                // The last pass: on to the end of the sound.
                c->position = p;
                c->mode = (c->mode & ~static_cast<unsigned>(kModeLoopBidi)) | kModeLoopOff;
                return RenderSample(c, out ? out + i * 2 : nullptr, count - i, step, gl, gl1, gr, gr1);
            }
        }
        gl += dl;
        gr += dr;
        if (out)
        {
            const int64_t i0 = static_cast<int64_t>(p);
            const int64_t i1 = std::min<int64_t>(i0 + 1, loopEndEx - 1);
            const float t = static_cast<float>(p - static_cast<double>(i0));
            float l0, r0, l1, r1;
            Frame(s, i0, l0, r0);
            Frame(s, i1, l1, r1);
            out[i * 2] += (l0 + (l1 - l0) * t) * gl;
            out[i * 2 + 1] += (r0 + (r1 - r0) * t) * gr;
        }
        p += c->reverse ? -step : step;
    }
    c->position = p;
    return true;
}

// Renders (or, with out null, only advances) `count` frames of a decoded sample from the
// channel's position; false when the sound ended inside them.
bool RenderSample(ChannelImpl* c, float* out, unsigned count, double step, float gl0, float gl1, float gr0, float gr1)
{
    SoundImpl* s = c->sound;
    const int64_t length = s->length;
    if (length <= 0)
        return false;
    int64_t loopStart = std::min<int64_t>(s->loopStart, length - 1);
    int64_t loopEndEx = std::min<int64_t>(static_cast<int64_t>(s->loopEnd) + 1, length);
    if (loopEndEx <= loopStart)
        loopEndEx = length;
    bool loop = Looping(c);
    if (loop && (c->mode & kModeLoopBidi))
        return RenderBidi(c, out, count, step, gl0, gl1, gr0, gr1, loopStart, loopEndEx);
    double end = static_cast<double>(loop ? loopEndEx : length);
    double p = c->position;
    if (!out)
    {
        // Silent: only the position moves, wrapping at the loop end as often as it passes it.
        p += step * count;
        if (p >= end)
        {
            if (!loop)
            {
                c->position = p;
                return false;
            }
            double span = static_cast<double>(loopEndEx - loopStart);
            double wraps = std::floor((p - static_cast<double>(loopStart)) / span);
            p -= wraps * span;
            if (c->loopsLeft > 0)
                c->loopsLeft = static_cast<int>(std::max<double>(0, c->loopsLeft - wraps));
        }
        c->position = p;
        return true;
    }
    const float* d = s->data.data();
    const int chs = s->channels;
    const float dl = (gl1 - gl0) / static_cast<float>(count), dr = (gr1 - gr0) / static_cast<float>(count);
    float gl = gl0, gr = gr0;
    unsigned i = 0;
    if (chs == 1)
    {
        // Mono, the common case: runs of frames that stay inside the loop need no checks.
        while (i < count)
        {
            if (p >= end)
            {
                if (!loop)
                {
                    c->position = p;
                    return false;
                }
                p = static_cast<double>(loopStart) +
                    std::fmod(p - static_cast<double>(loopStart), static_cast<double>(loopEndEx - loopStart));
                if (c->loopsLeft > 0)
                    --c->loopsLeft;
                loop = Looping(c);
                end = static_cast<double>(loop ? loopEndEx : length);
            }
            // Frames whose next sample is still before the end.
            double safe = (end - 1.0 - p) / step;
            unsigned run = !(safe > 0) ? 0 : static_cast<unsigned>(std::min<double>(safe, count - i));
            p = MonoRun(d, out + i * 2, run, p, step, gl, gr, dl, dr);
            i += run;
            if (i < count && p < end)
            {
                // The last frame before the end: its neighbour wraps to the loop start.
                const int64_t i0 = static_cast<int64_t>(p);
                int64_t i1 = i0 + 1;
                if (i1 >= static_cast<int64_t>(end))
                    i1 = loop ? loopStart : i0;
                const float t = static_cast<float>(p - static_cast<double>(i0));
                const float a = d[i0], v = a + (d[i1] - a) * t;
                gl += dl;
                gr += dr;
                out[i * 2] += v * gl;
                out[i * 2 + 1] += v * gr;
                p += step;
                ++i;
            }
        }
        c->position = p;
        return true;
    }
    for (; i < count; ++i)
    {
        if (p >= end)
        {
            if (!loop)
            {
                c->position = p;
                return false;
            }
            p = static_cast<double>(loopStart) +
                std::fmod(p - static_cast<double>(loopStart), static_cast<double>(loopEndEx - loopStart));
            if (c->loopsLeft > 0)
                --c->loopsLeft;
            loop = Looping(c);
            end = static_cast<double>(loop ? loopEndEx : length);
        }
        const int64_t i0 = static_cast<int64_t>(p);
        int64_t i1 = i0 + 1;
        if (i1 >= static_cast<int64_t>(end))
            i1 = loop ? loopStart : i0;
        const float t = static_cast<float>(p - static_cast<double>(i0));
        gl += dl;
        gr += dr;
        float l0, r0, l1, r1;
        Frame(s, i0, l0, r0);
        Frame(s, i1, l1, r1);
        out[i * 2] += (l0 + (l1 - l0) * t) * gl;
        out[i * 2 + 1] += (r0 + (r1 - r0) * t) * gr;
        p += step;
    }
    c->position = p;
    return true;
}

bool RenderStream(ChannelImpl* c, float* out, unsigned count, double step, float gl0, float gl1, float gr0, float gr1)
{
    // Source frames needed: from the frame under the position to one past the last.
    double end = c->position + step * count;
    int64_t need = static_cast<int64_t>(std::floor(end)) - static_cast<int64_t>(std::floor(c->position)) + 2;
    std::vector<float> src(static_cast<size_t>(need) * 2, 0.0f);
    StreamState& st = c->own ? *c->own : *c->sound->stream;
    if (c->own)
        StreamFill(st, need); // a compressed sample decodes as it plays, here on the mixer thread
    else if (c->sys->lockstep)
    {
        // Mixing in step with a clock gives the same samples whatever the machine's speed: a
        // stream the stream thread has not filled far enough is filled here, under its lock.
        std::lock_guard<std::mutex> fill(c->sys->fillLock);
        StreamFill(st, need);
    }
    int64_t got = StreamRead(st, c->mode, src.data(), need);
    if (got < 0)
        return false;
    double base = std::floor(c->position);
    for (unsigned i = 0; i < count; ++i)
    {
        double rel = c->position - base;
        int64_t i0 = static_cast<int64_t>(rel);
        if (i0 >= got)
            break; // starving: the stream thread has not caught up; play on when it has
        int64_t i1 = std::min(i0 + 1, got - 1);
        if (out)
        {
            float t = static_cast<float>(rel - static_cast<double>(i0));
            float k = static_cast<float>(i + 1) / static_cast<float>(count);
            float l = src[i0 * 2] + (src[i1 * 2] - src[i0 * 2]) * t;
            float r = src[i0 * 2 + 1] + (src[i1 * 2 + 1] - src[i0 * 2 + 1]) * t;
            out[i * 2] += l * (gl0 + (gl1 - gl0) * k);
            out[i * 2 + 1] += r * (gr0 + (gr1 - gr0) * k);
        }
        c->position += step;
    }
    // The frames passed are gone from the stream; the position keeps only its fraction.
    int64_t passed = static_cast<int64_t>(std::floor(c->position) - base);
    if (StreamConsume(st, passed) && !c->own)
        c->sys->wakeStreams();
    c->position -= static_cast<double>(passed);
    return true;
}
} // namespace

// Lockstep: calls run(a, b) for each run of the clock's frames in [from, to) outside every
// pause span of the channel and its groups, in order, while run answers true.
template<typename Run>
void ForEachSoundingRun(ChannelImpl* c, uint64_t from, uint64_t to, Run&& run)
{
    auto eachSpan = [c](auto&& visit) {
        for (int i = 0; i < c->pauses.count; ++i)
            visit(c->pauses.from[i], c->pauses.to[i]);
        for (GroupImpl* g = c->group; g; g = g->parent)
            for (int i = 0; i < g->pauses.count; ++i)
                visit(g->pauses.from[i], g->pauses.to[i]);
    };
    uint64_t a = from;
    while (a < to)
    {
        for (bool moved = true; moved;)
        {
            moved = false;
            eachSpan([&](uint64_t spanFrom, uint64_t spanTo) {
                if (spanFrom <= a && a < spanTo)
                {
                    a = spanTo;
                    moved = true;
                }
            });
        }
        if (a >= to)
            return;
        uint64_t b = to;
        eachSpan([&](uint64_t spanFrom, uint64_t) {
            if (spanFrom > a && spanFrom < b)
                b = spanFrom;
        });
        if (!run(a, b))
            return;
        a = b;
    }
}

// The source frames the channel moves on by for each frame of the mix.
static double ChannelStep(ChannelImpl* c)
{
    if (c->played)
        return 1.0;
    double step = static_cast<double>(c->frequency) * EffectivePitch(c->group) / c->sys->sampleRate;
    if (c->mode & kMode3D)
        step *= c->dopplerRatio;
    return step;
}

void RenderVoice(ChannelImpl* c, const float* input, float* out, unsigned frames, bool accumulate, float mix)
{
    SystemImpl* sys = c->sys;
    c->renderedBlock = sys->blockIndex;
    if (out && !accumulate)
        std::memset(out, 0, static_cast<size_t>(frames) * 2 * sizeof(float));
    if (c->ended && !c->tail)
        return;
    uint64_t clock = sys->dspClock;
    unsigned first = 0, last = frames;
    uint64_t start = std::max(c->delay[kDelayDSPClockStart], c->heldUntil);
    if (start > clock)
    {
        if (start >= clock + frames)
            return;
        first = static_cast<unsigned>(start - clock);
    }
    if (c->streamRestartPending)
    {
        // The stream's stopped channels read their last samples first, then it starts again.
        for (size_t i = 0; i < sys->tails.size(); ++i)
        {
            ChannelImpl* t = sys->tails[i];
            if (t != c && t->sound == c->sound && t->voice->cachedBlock != sys->blockIndex)
                Pull(t->voice, frames);
        }
        c->streamRestartPending = false;
        StreamRestart(*c->sound->stream, c->streamRestartAt, c->sound->loopStart);
        sys->wakeStreams();
    }
    if (c->tail)
    {
        // Stopped: it sounds up to the frame of the stop.
        if (c->tailUntil <= clock + first)
            return;
        last = static_cast<unsigned>(std::min<uint64_t>(last, c->tailUntil - clock));
    }
    bool endsHere = false, pausesHere = false;
    uint64_t stopAt = c->delay[kDelayDSPClockEnd];
    if (stopAt != 0 && stopAt < clock + frames)
    {
        last = static_cast<unsigned>(std::max<uint64_t>(first, stopAt > clock ? stopAt - clock : 0));
        endsHere = true;
    }
    uint64_t pauseAt = c->delay[kDelayDSPClockPause];
    if (pauseAt != 0 && pauseAt < clock + frames)
    {
        unsigned p = static_cast<unsigned>(std::max<uint64_t>(first, pauseAt > clock ? pauseAt - clock : 0));
        if (p <= last)
        {
            last = p;
            pausesHere = true;
            endsHere = endsHere && stopAt <= pauseAt;
        }
    }
    // In lockstep the pause spans say where in the block the channel is held; otherwise a pause
    // holds the whole block.
    if (!sys->lockstep && EffectivelyPaused(c))
    {
        if (endsHere)
            c->reachedEnd = true;
        return;
    }
    // Gains: 2D pan blended with the 3D direction by the 3D pan level, distance gain likewise.
    float volume = c->mute ? 0.0f : c->volume;
    float pan = c->pan;
    const double step = ChannelStep(c);
    if (c->mode & kMode3D)
    {
        float level = Clampf(c->panLevel, 0, 1);
        pan = pan + (c->pan3D * (1.0f - c->spreadWidth) - pan) * level;
        volume *= 1.0f + (c->distanceGain - 1.0f) * level;
    }
    bool mono = c->played == nullptr && c->sound && c->sound->channels == 1;
    float angle = (Clampf(pan, -1, 1) + 1.0f) * 0.78539816f;
    float gl = std::cos(angle), gr = std::sin(angle);
    if (!mono)
    {
        // Stereo sources balance: full level in the middle.
        gl = std::min(1.0f, gl * 1.41421356f);
        gr = std::min(1.0f, gr * 1.41421356f);
    }
    gl *= volume;
    gr *= volume;
    if (c->isVirtual)
        out = nullptr; // a virtual channel moves on in silence
    float gl0 = c->gainL < 0 || !out ? gl : c->gainL;
    float gr0 = c->gainR < 0 || !out ? gr : c->gainR;
    c->gainL = out ? gl : -1;
    c->gainR = out ? gr : -1;
    const unsigned count = last > first ? last - first : 0;
    bool alive = true;
    // Rendered straight into a fader's sum, the connection's mix joins the gains.
    const float l0 = gl0 * mix, l1 = gl * mix, r0 = gr0 * mix, r1 = gr * mix;
    // The gain ramp runs over [first, last) whatever is held inside it.
    auto gainAt = [&](float g0, float g1, unsigned f) {
        if (f == first)
            return g0;
        if (f == last)
            return g1;
        return g0 + (g1 - g0) * static_cast<float>(f - first) / static_cast<float>(count);
    };
    auto renderRun = [&](unsigned a, unsigned b) {
        float* dst = out ? out + a * 2 : nullptr;
        const unsigned n = b - a;
        const float ra0 = gainAt(l0, l1, a), ra1 = gainAt(l0, l1, b);
        const float rb0 = gainAt(r0, r1, a), rb1 = gainAt(r0, r1, b);
        if (c->played)
        {
            if (out && input)
                for (unsigned i = a; i < b; ++i)
                {
                    float k = static_cast<float>(i - first + 1) / static_cast<float>(std::max(count, 1u));
                    out[i * 2] += input[i * 2] * (l0 + (l1 - l0) * k);
                    out[i * 2 + 1] += input[i * 2 + 1] * (r0 + (r1 - r0) * k);
                }
        }
        else if (c->sound && (c->sound->stream || c->own))
            alive = RenderStream(c, dst, n, step, ra0, ra1, rb0, rb1);
        else if (c->sound)
            alive = RenderSample(c, dst, n, step, ra0, ra1, rb0, rb1);
    };
    if (!sys->lockstep)
    {
        renderRun(first, first + count);
    }
    else
    {
        ForEachSoundingRun(c, clock + first, clock + first + count, [&](uint64_t a, uint64_t b) {
            if (c->seekPending && c->seekAt < b)
            {
                if (c->seekAt > a)
                {
                    renderRun(static_cast<unsigned>(a - clock), static_cast<unsigned>(c->seekAt - clock));
                    if (!alive)
                        return false;
                    a = c->seekAt;
                }
                c->position = c->seekTo;
                c->seekPending = false;
            }
            renderRun(static_cast<unsigned>(a - clock), static_cast<unsigned>(b - clock));
            return alive;
        });
        if (c->seekPending && c->seekAt < clock + frames)
        {
            c->position = c->seekTo;
            c->seekPending = false;
        }
    }
    if (!alive || endsHere)
        c->reachedEnd = true;
    if (pausesHere)
    {
        c->paused = true;
        c->delay[kDelayDSPClockPause] = 0;
        if (sys->lockstep)
            c->pauses.pause(clock + last);
    }
}

void AdvanceSilently(ChannelImpl* c, unsigned frames)
{
    bool wasVirtual = c->isVirtual;
    c->isVirtual = true;
    RenderVoice(c, nullptr, nullptr, frames, false, 1.0f);
    c->isVirtual = wasVirtual;
}
} // namespace detail

// =============================================================================================
// [SECTION] Playing
namespace
{
// The least important playing channel: highest priority number, then quietest, then newest.
ChannelImpl* LeastImportant(SystemImpl* sys)
{
    ChannelImpl* worst = nullptr;
    for (ChannelImpl* c : sys->slots)
    {
        if (!c || c->ended)
            continue;
        if (!worst || c->priority > worst->priority ||
            (c->priority == worst->priority &&
             c->volume * GroupVolume(c->group) < worst->volume * GroupVolume(worst->group)) ||
            (c->priority == worst->priority && c->volume == worst->volume && c->serial > worst->serial))
            worst = c;
    }
    return worst;
}

Result StartChannel(SystemImpl* sys, int channelid, SoundImpl* sound, DSPImpl* played, bool paused, Channel** out)
{
    if (!out)
        return kErrInvalidParam;
    if (!sys->initialized)
        return kErrUninitialized;
    int priority = sound ? sound->defaultPriority : 128;
    int slot = -1;
    if (channelid == kChannelReuse && *out)
    {
        ChannelImpl* old = static_cast<ChannelImpl*>(*out);
        if (old->sys == sys && old->alive && !old->ended)
        {
            slot = old->index;
            StopChannel(old);
        }
    }
    else if (channelid >= 0)
    {
        if (channelid >= static_cast<int>(sys->slots.size()))
            return kErrInvalidParam;
        if (sys->slots[channelid])
            StopChannel(sys->slots[channelid]);
        slot = channelid;
    }
    if (slot < 0)
        for (size_t i = 0; i < sys->slots.size(); ++i)
            if (!sys->slots[i])
            {
                slot = static_cast<int>(i);
                break;
            }
    if (slot < 0)
    {
        // Full: a more important channel takes the place of the least important one.
        ChannelImpl* victim = LeastImportant(sys);
        float newVolume = sound ? sound->defaultVolume : 1.0f;
        if (!victim || !(priority < victim->priority ||
                         (priority == victim->priority && newVolume > victim->volume * GroupVolume(victim->group))))
            return kErrTooManyChannels;
        slot = victim->index;
        StopChannel(victim);
    }
    ChannelImpl* c;
    if (!sys->deadChannels.empty() && !sys->deadChannels.front()->tail &&
        sys->deadChannels.front()->diedAt + sys->reuseAfterFrames() <= sys->dspClock)
    {
        // A channel long ended: made anew in its memory, with its voice unit.
        c = sys->deadChannels.front();
        sys->deadChannels.pop_front();
        DSPImpl* voice = c->voice;
        c->~ChannelImpl();
        ::new (c) ChannelImpl();
        c->voice = voice;
        voice->alive = true;
        voice->active = true;
        voice->bypass = false;
        voice->userData = nullptr;
        voice->cachedBlock = UINT64_MAX;
    }
    else
    {
        c = new ChannelImpl();
        c->voice = NewUnit(sys, "Channel");
        if (!c->voice)
        {
            delete c;
            return kErrMemory;
        }
        sys->allChannels.push_back(c);
    }
    c->sys = sys;
    c->index = slot;
    c->serial = sys->nextSerial++;
    c->voice->voiceOf = c;
    c->sound = sound;
    c->played = played;
    c->paused = paused;
    c->heldUntil = sys->lockstep ? sys->presentFrame() : 0;
    if (paused && sys->lockstep)
        c->pauses.pause(c->heldUntil);
    c->priority = priority;
    if (sound)
    {
        c->frequency = sound->defaultFrequency;
        c->volume = sound->defaultVolume;
        c->pan = sound->defaultPan;
        c->mode = sound->mode;
        ++sound->playing;
        if (sound->stream)
        {
            bool tailReads = false;
            for (ChannelImpl* t : sys->tails)
                tailReads = tailReads || t->sound == sound;
            if (tailReads)
            {
                c->streamRestartPending = true;
                c->streamRestartAt = 0;
            }
            else
            {
                StreamRestart(*sound->stream, 0, sound->loopStart);
                sys->wakeStreams();
            }
        }
        else if (sound->makeDecoder)
        {
            c->own = MakeChannelReader(sound);
            if (!c->own)
            {
                c->voice->alive = false;
                c->voice->voiceOf = nullptr;
                c->alive = false;
                c->ended = true;
                --sound->playing;
                return kErrFileBad;
            }
        }
    }
    else
    {
        c->frequency = static_cast<float>(sys->sampleRate);
        c->mode = kModeLoopNormal | kMode2D;
        while (!played->outputs.empty())
            Disconnect(played->outputs.back());
        if (played->chainOf)
        {
            if (played->chainOf->head == played)
                played->chainOf->head = played->chainOf->fader;
            played->chainOf = nullptr;
        }
        Connect(c->voice, played, 1.0f);
    }
    if (c->mode & kMode3D)
        c->mode &= ~static_cast<unsigned>(kMode2D);
    c->isVirtual = sys->realVoiceCount() >= sys->softwareChannels;
    c->reportedVirtual = c->isVirtual;
    sys->slots[slot] = c;
    AttachChannelToGroup(c, sys->master);
    c->reverbSend = Connect(sys->reverbUnit, c->voice, SendGain(c->reverb.Room));
    *out = c;
    return kOK;
}
} // namespace

Result System::playSound(int channelid, Sound* sound, bool paused, Channel** channel)
{
    SystemImpl* self = static_cast<SystemImpl*>(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (!self->alive)
        return kErrInvalidHandle;
    SoundImpl* s = static_cast<SoundImpl*>(sound);
    if (!s)
        return kErrInvalidParam;
    if (!s->alive || s->sys != self)
        return kErrInvalidHandle;
    if (s->openState.load() != kOpenStateReady)
        return s->openState.load() == kOpenStateError ? s->openResult : kErrNotReady;
    if (!s->subSounds.empty() && s->length == 0)
        return kErrSubsounds; // a bank plays through its sub-sounds
    if (s->stream && s->playing > 0)
    {
        // A stream has one reader: a new play takes over from the old one, which sounds on up to
        // the present frame (the new play restarts the stream once that is mixed).
        for (ChannelImpl* c : self->slots)
            if (c && c->sound == s && !c->ended)
                StopChannel(c);
    }
    return StartChannel(self, channelid, s, nullptr, paused, channel);
}

Result System::playDSP(int channelid, DSP* dsp, bool paused, Channel** channel)
{
    SystemImpl* self = static_cast<SystemImpl*>(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (!self->alive)
        return kErrInvalidHandle;
    DSPImpl* u = static_cast<DSPImpl*>(dsp);
    if (!u)
        return kErrInvalidParam;
    if (!u->alive || u->sys != self)
        return kErrInvalidHandle;
    if (u->voiceOf || u->faderOf || u->isRoot || u == self->reverbUnit)
        return kErrInvalidParam;
    return StartChannel(self, channelid, nullptr, u, paused, channel);
}

// =============================================================================================
// [SECTION] Channel
Result Channel::getSystemObject(System** system)
{
    AK_CHANNEL();
    if (!system)
        return kErrInvalidParam;
    *system = self->sys;
    return kOK;
}

Result Channel::stop()
{
    AK_CHANNEL();
    StopChannel(self);
    return kOK;
}

Result Channel::setPaused(bool paused)
{
    AK_CHANNEL();
    // In lockstep a pause and a resume take effect at the clock's present frame, not at the start
    // of the block the mixer has yet to mix.
    if (self->sys->lockstep && !self->ended && self->paused != paused)
    {
        if (paused)
            self->pauses.pause(self->sys->presentFrame());
        else
            self->pauses.resume(self->sys->presentFrame());
    }
    self->paused = paused;
    return kOK;
}

Result Channel::getPaused(bool* paused)
{
    AK_CHANNEL();
    if (!paused)
        return kErrInvalidParam;
    *paused = self->paused;
    return kOK;
}

Result Channel::setVolume(float volume)
{
    AK_CHANNEL();
    if (!IsFinite(volume))
        return kErrInvalidFloat;
    self->volume = Clampf(volume, 0, 1);
    return kOK;
}

Result Channel::getVolume(float* volume)
{
    AK_CHANNEL();
    if (!volume)
        return kErrInvalidParam;
    *volume = self->volume;
    return kOK;
}

Result Channel::setFrequency(float frequency)
{
    AK_CHANNEL();
    if (!IsFinite(frequency))
        return kErrInvalidFloat;
    self->frequency = Clampf(frequency, 0, 4.0f * 96000.0f);
    return kOK;
}

Result Channel::getFrequency(float* frequency)
{
    AK_CHANNEL();
    if (!frequency)
        return kErrInvalidParam;
    *frequency = self->frequency;
    return kOK;
}

Result Channel::setPan(float pan)
{
    AK_CHANNEL();
    if (!IsFinite(pan))
        return kErrInvalidFloat;
    self->pan = Clampf(pan, -1, 1);
    return kOK;
}

Result Channel::getPan(float* pan)
{
    AK_CHANNEL();
    if (!pan)
        return kErrInvalidParam;
    *pan = self->pan;
    return kOK;
}

Result Channel::setMute(bool mute)
{
    AK_CHANNEL();
    self->mute = mute;
    return kOK;
}

Result Channel::getMute(bool* mute)
{
    AK_CHANNEL();
    if (!mute)
        return kErrInvalidParam;
    *mute = self->mute;
    return kOK;
}

Result Channel::setPriority(int priority)
{
    AK_CHANNEL();
    self->priority = std::max(0, std::min(256, priority));
    return kOK;
}

Result Channel::getPriority(int* priority)
{
    AK_CHANNEL();
    if (!priority)
        return kErrInvalidParam;
    *priority = self->priority;
    return kOK;
}

Result Channel::setDelay(DelayType delaytype, unsigned delayhi, unsigned delaylo)
{
    AK_CHANNEL();
    if (delaytype < kDelayDSPClockStart || delaytype > kDelayDSPClockPause)
        return kErrInvalidParam;
    self->delay[delaytype] = (static_cast<uint64_t>(delayhi) << 32) | delaylo;
    return kOK;
}

Result Channel::getDelay(DelayType delaytype, unsigned* delayhi, unsigned* delaylo)
{
    AK_CHANNEL();
    if (delaytype < kDelayDSPClockStart || delaytype >= kDelayTypeCount)
        return kErrInvalidParam;
    if (delayhi)
        *delayhi = static_cast<unsigned>(self->delay[delaytype] >> 32);
    if (delaylo)
        *delaylo = static_cast<unsigned>(self->delay[delaytype]);
    return kOK;
}

Result Channel::setReverbProperties(const ReverbChannelProperties* prop)
{
    AK_CHANNEL();
    if (!prop)
        return kErrInvalidParam;
    self->reverb = *prop;
    self->reverb.Direct = std::max(-10000, std::min(1000, prop->Direct));
    self->reverb.Room = std::max(-10000, std::min(1000, prop->Room));
    if (self->reverbSend)
        self->reverbSend->mix = SendGain(self->reverb.Room);
    return kOK;
}

Result Channel::getReverbProperties(ReverbChannelProperties* prop)
{
    AK_CHANNEL();
    if (!prop)
        return kErrInvalidParam;
    *prop = self->reverb;
    return kOK;
}

Result Channel::setChannelGroup(ChannelGroup* channelgroup)
{
    AK_CHANNEL();
    GroupImpl* g = static_cast<GroupImpl*>(channelgroup);
    if (!g)
        g = self->sys->master;
    if (!g->alive || g->sys != self->sys)
        return kErrInvalidHandle;
    if (self->ended)
        return kErrInvalidHandle;
    AttachChannelToGroup(self, g);
    return kOK;
}

Result Channel::getChannelGroup(ChannelGroup** channelgroup)
{
    AK_CHANNEL();
    if (!channelgroup)
        return kErrInvalidParam;
    *channelgroup = self->group ? self->group : self->sys->master;
    return kOK;
}

Result Channel::setCallback(ChannelCallback callback)
{
    AK_CHANNEL();
    self->callback = callback;
    return kOK;
}

Result Channel::set3DAttributes(const Vector* pos, const Vector* vel)
{
    AK_CHANNEL();
    if ((pos && !IsFinite(*pos)) || (vel && !IsFinite(*vel)))
        return kErrInvalidFloat;
    if (!(self->mode & kMode3D))
        return kErrNeeds3D;
    if (pos)
        self->pos = *pos;
    if (vel)
        self->vel = *vel;
    return kOK;
}

Result Channel::get3DAttributes(Vector* pos, Vector* vel)
{
    AK_CHANNEL();
    if (pos)
        *pos = self->pos;
    if (vel)
        *vel = self->vel;
    return kOK;
}

Result Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    AK_CHANNEL();
    if (!IsFinite(mindistance) || !IsFinite(maxdistance))
        return kErrInvalidFloat;
    if (mindistance < 0 || maxdistance < mindistance)
        return kErrInvalidParam;
    self->minDistance = mindistance;
    self->maxDistance = maxdistance;
    return kOK;
}

Result Channel::get3DMinMaxDistance(float* mindistance, float* maxdistance)
{
    AK_CHANNEL();
    if (mindistance)
        *mindistance = self->minDistance;
    if (maxdistance)
        *maxdistance = self->maxDistance;
    return kOK;
}

Result Channel::set3DConeOrientation(Vector* orientation)
{
    AK_CHANNEL();
    if (!orientation)
        return kErrInvalidParam;
    if (!IsFinite(*orientation))
        return kErrInvalidFloat;
    self->cone = *orientation;
    return kOK;
}

Result Channel::get3DConeOrientation(Vector* orientation)
{
    AK_CHANNEL();
    if (!orientation)
        return kErrInvalidParam;
    *orientation = self->cone;
    return kOK;
}

Result Channel::set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume)
{
    AK_CHANNEL();
    if (!IsFinite(insideconeangle) || !IsFinite(outsideconeangle) || !IsFinite(outsidevolume))
        return kErrInvalidFloat;
    if (insideconeangle < 0 || insideconeangle > 360 || outsideconeangle < insideconeangle || outsideconeangle > 360)
        return kErrInvalidParam;
    self->coneInside = insideconeangle;
    self->coneOutside = outsideconeangle;
    self->coneOutsideVolume = Clampf(outsidevolume, 0, 1);
    return kOK;
}

Result Channel::get3DConeSettings(float* insideconeangle, float* outsideconeangle, float* outsidevolume)
{
    AK_CHANNEL();
    if (insideconeangle)
        *insideconeangle = self->coneInside;
    if (outsideconeangle)
        *outsideconeangle = self->coneOutside;
    if (outsidevolume)
        *outsidevolume = self->coneOutsideVolume;
    return kOK;
}

Result Channel::set3DDopplerLevel(float level)
{
    AK_CHANNEL();
    if (!IsFinite(level))
        return kErrInvalidFloat;
    self->dopplerLevel = Clampf(level, 0, 5);
    return kOK;
}

Result Channel::get3DDopplerLevel(float* level)
{
    AK_CHANNEL();
    if (!level)
        return kErrInvalidParam;
    *level = self->dopplerLevel;
    return kOK;
}

Result Channel::set3DPanLevel(float level)
{
    AK_CHANNEL();
    if (!IsFinite(level))
        return kErrInvalidFloat;
    self->panLevel = Clampf(level, 0, 1);
    return kOK;
}

Result Channel::get3DPanLevel(float* level)
{
    AK_CHANNEL();
    if (!level)
        return kErrInvalidParam;
    *level = self->panLevel;
    return kOK;
}

Result Channel::set3DSpread(float angle)
{
    AK_CHANNEL();
    if (!IsFinite(angle))
        return kErrInvalidFloat;
    self->spread = Clampf(angle, 0, 360);
    return kOK;
}

Result Channel::get3DSpread(float* angle)
{
    AK_CHANNEL();
    if (!angle)
        return kErrInvalidParam;
    *angle = self->spread;
    return kOK;
}

Result Channel::isPlaying(bool* isplaying)
{
    AK_CHANNEL();
    if (!isplaying)
        return kErrInvalidParam;
    *isplaying = !self->ended;
    return kOK;
}

Result Channel::isVirtual(bool* isvirtual)
{
    AK_CHANNEL();
    if (!isvirtual)
        return kErrInvalidParam;
    *isvirtual = self->isVirtual;
    return kOK;
}

Result Channel::getAudibility(float* audibility)
{
    AK_CHANNEL();
    if (!audibility)
        return kErrInvalidParam;
    float a = self->mute ? 0.0f : self->volume * GroupVolume(self->group);
    if (self->mode & kMode3D)
        a *= 1.0f + (self->distanceGain - 1.0f) * Clampf(self->panLevel, 0, 1);
    *audibility = a;
    return kOK;
}

Result Channel::getCurrentSound(Sound** sound)
{
    AK_CHANNEL();
    if (!sound)
        return kErrInvalidParam;
    *sound = self->sound;
    return kOK;
}

Result Channel::setPosition(unsigned position, TimeUnit postype)
{
    AK_CHANNEL();
    if (self->played)
    {
        // A played unit hears where it is asked to be, in frames of the mix.
        if (postype != kTimeUnitPCM && postype != kTimeUnitMS)
            return kErrInvalidParam;
        unsigned frames = postype == kTimeUnitPCM
                              ? position
                              : static_cast<unsigned>(static_cast<uint64_t>(position) * self->sys->sampleRate / 1000);
        self->position = frames;
        if (self->played->desc.setposition)
            return self->played->desc.setposition(&self->played->state, frames);
        return kOK;
    }
    if (!self->sound)
        return kErrUnsupported;
    SoundImpl* s = self->sound;
    double frames;
    switch (postype)
    {
        case kTimeUnitPCM: frames = position; break;
        case kTimeUnitMS: frames = static_cast<double>(position) * s->defaultFrequency / 1000.0; break;
        case kTimeUnitPCMBytes:
            frames = static_cast<double>(position) / (s->channels * std::max(1, s->bits / 8));
            break;
        default: return kErrInvalidParam;
    }
    if (s->length > 0 && frames >= s->length)
        return kErrInvalidPosition;
    self->seekPending = false;
    if (s->stream || self->own)
    {
        if (s->openState.load() != kOpenStateReady)
            return kErrNotReady;
        if (self->streamRestartPending)
        {
            self->streamRestartAt = static_cast<uint32_t>(frames);
            return kOK;
        }
        StreamRestart(self->own ? *self->own : *s->stream, static_cast<uint32_t>(frames), s->loopStart);
        if (s->stream)
            self->sys->wakeStreams();
        self->position = 0;
        return kOK;
    }
    if (self->sys->lockstep && !self->ended)
    {
        const uint64_t present = self->sys->presentFrame();
        if (present > self->sys->dspClock)
        {
            // The mixer has yet to reach the clock's frame: it plays on from where it is up to
            // that frame, and from there at the new position.
            self->seekPending = true;
            self->seekAt = present;
            self->seekTo = frames;
            return kOK;
        }
    }
    self->position = frames;
    return kOK;
}

Result Channel::getPosition(unsigned* position, TimeUnit postype)
{
    AK_CHANNEL();
    if (!position)
        return kErrInvalidParam;
    SoundImpl* s = self->sound;
    double frames = self->position;
    if (s && self->streamRestartPending)
        frames = self->streamRestartAt;
    else if (s && (s->stream || self->own))
        frames = static_cast<double>(StreamPosition(self->own ? *self->own : *s->stream));
    else if (s && self->sys->lockstep && !self->ended && !self->played && s->length > 0)
    {
        // The mixer is up to a block behind the clock: the position is the one at the clock's
        // present frame, the frames the channel sounds before it included.
        SystemImpl* sys = self->sys;
        uint64_t from = std::max({sys->dspClock, self->heldUntil, self->delay[kDelayDSPClockStart]});
        if (self->seekPending)
        {
            frames = self->seekTo;
            from = std::max(from, self->seekAt);
        }
        uint64_t sounding = 0;
        ForEachSoundingRun(self, from, sys->presentFrame(), [&](uint64_t a, uint64_t b) {
            sounding += b - a;
            return true;
        });
        frames += ChannelStep(self) * static_cast<double>(sounding);
        if (!(self->mode & (kModeLoopNormal | kModeLoopBidi)))
            frames = std::min(frames, static_cast<double>(s->length - 1));
    }
    if (s && s->length > 0)
        frames = std::fmod(frames, static_cast<double>(s->length));
    float rate = s ? s->defaultFrequency : static_cast<float>(self->sys->sampleRate);
    switch (postype)
    {
        case kTimeUnitPCM: *position = static_cast<unsigned>(frames); return kOK;
        case kTimeUnitMS: *position = static_cast<unsigned>(frames * 1000.0 / rate); return kOK;
        case kTimeUnitPCMBytes:
            *position =
                static_cast<unsigned>(frames) * static_cast<unsigned>(s ? s->channels * std::max(1, s->bits / 8) : 8);
            return kOK;
        default: return kErrInvalidParam;
    }
}

Result Channel::setMode(unsigned mode)
{
    AK_CHANNEL();
    unsigned loop = mode & (kModeLoopOff | kModeLoopNormal | kModeLoopBidi);
    if (loop)
        self->mode = (self->mode & ~static_cast<unsigned>(kModeLoopOff | kModeLoopNormal | kModeLoopBidi)) | loop;
    if (mode & kMode3D)
        self->mode = (self->mode & ~static_cast<unsigned>(kMode2D)) | kMode3D;
    else if (mode & kMode2D)
        self->mode = (self->mode & ~static_cast<unsigned>(kMode3D)) | kMode2D;
    if (mode & (kModeSoftware | kModeHardware))
        self->mode = (self->mode & ~static_cast<unsigned>(kModeSoftware | kModeHardware)) |
                     (mode & (kModeSoftware | kModeHardware));
    return kOK;
}

Result Channel::getMode(unsigned* mode)
{
    AK_CHANNEL();
    if (!mode)
        return kErrInvalidParam;
    *mode = self->mode;
    return kOK;
}

Result Channel::setLoopCount(int loopcount)
{
    AK_CHANNEL();
    if (loopcount < -1)
        return kErrInvalidParam;
    self->loopCount = loopcount;
    self->loopsLeft = loopcount;
    return kOK;
}

Result Channel::getLoopCount(int* loopcount)
{
    AK_CHANNEL();
    if (!loopcount)
        return kErrInvalidParam;
    *loopcount = self->loopCount;
    return kOK;
}

Result Channel::setUserData(void* userdata)
{
    AK_CHANNEL();
    self->userData = userdata;
    return kOK;
}

Result Channel::getUserData(void** userdata)
{
    AK_CHANNEL();
    if (!userdata)
        return kErrInvalidParam;
    *userdata = self->userData;
    return kOK;
}

Result Channel::getIndex(int* index)
{
    AK_CHANNEL();
    if (!index)
        return kErrInvalidParam;
    *index = self->index;
    return kOK;
}
} // namespace audiokit
