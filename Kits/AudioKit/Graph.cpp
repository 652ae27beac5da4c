// The DSP graph: units, connections, the pull of one block, and channel groups (a chain of
// units ending in the group's fader).
//
// [SECTION] the pull   [SECTION] DSP   [SECTION] DSPConnection   [SECTION] Factories
// [SECTION] ChannelGroup
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Kits/AudioKit/Internal.h"

namespace audiokit
{
using namespace detail;

#define AK_OBJECT(Impl)                                            \
    Impl* self = static_cast<Impl*>(this);                         \
    std::lock_guard<std::recursive_mutex> guard_(self->sys->lock); \
    if (!self->alive)                                              \
        return kErrInvalidHandle;

// =============================================================================================
// [SECTION] the pull
namespace detail
{
DSPImpl* NewUnit(SystemImpl* sys, const char* name)
{
    DSPImpl* u = new DSPImpl();
    u->sys = sys;
    std::strncpy(u->desc.name, name, sizeof u->desc.name - 1);
    u->state.instance = u;
    if (!u->out.reset(sys->bufferLength * 2, kMemoryDSPBuffer) || !u->in.reset(sys->bufferLength * 2, kMemoryDSPBuffer))
    {
        delete u;
        return nullptr;
    }
    sys->allUnits.push_back(u);
    return u;
}

static ConnectionImpl* ConnectAt(DSPImpl* output, DSPImpl* input, float mix, size_t index)
{
    SystemImpl* sys = output->sys;
    ConnectionImpl* c;
    if (!sys->deadConnections.empty() &&
        sys->deadConnections.front()->diedAt + sys->reuseAfterFrames() <= sys->dspClock)
    {
        c = sys->deadConnections.front();
        sys->deadConnections.pop_front();
        c->alive = true;
    }
    else
    {
        c = new ConnectionImpl();
        sys->allConnections.push_back(c);
    }
    c->sys = sys;
    c->output = output;
    c->input = input;
    c->mix = mix;
    c->from = 0;
    c->until = UINT64_MAX;
    index = std::min(index, output->inputs.size());
    output->inputs.insert(output->inputs.begin() + static_cast<ptrdiff_t>(index), c);
    input->outputs.push_back(c);
    return c;
}

ConnectionImpl* Connect(DSPImpl* output, DSPImpl* input, float mix)
{
    return ConnectAt(output, input, mix, output->inputs.size());
}

void Disconnect(ConnectionImpl* c)
{
    if (!c || !c->alive)
        return;
    for (auto* list : {&c->output->inputs, &c->output->ghostInputs, &c->input->outputs, &c->input->ghostOutputs})
        list->erase(std::remove(list->begin(), list->end(), c), list->end());
    c->alive = false;
    c->diedAt = c->sys->dspClock;
    c->sys->deadConnections.push_back(c);
}

// Whether `to` is among the units `from` pulls, directly or further down.
bool Reaches(DSPImpl* from, DSPImpl* to)
{
    if (from == to)
        return true;
    for (ConnectionImpl* c : from->inputs)
        if (Reaches(c->input, to))
            return true;
    return false;
}

float GroupVolume(GroupImpl* g)
{
    float v = 1;
    for (; g; g = g->parent)
        v *= g->mute ? 0.0f : g->volume;
    return v;
}

float GroupAudibility(GroupImpl* g)
{
    float v = 1;
    for (; g; g = g->parent)
        v *= g->audibilityFactor;
    return v;
}

float EffectivePitch(GroupImpl* g)
{
    float v = 1;
    for (; g; g = g->parent)
        v *= g->pitch;
    return v;
}

namespace
{
// Whether the unit is inactive for the whole block being mixed (its output is silence and it
// pulls nothing).
bool InactiveThroughBlock(const DSPImpl* u, unsigned frames)
{
    const PauseSpans& spans = u->inactive;
    if (spans.count == 0)
        return !u->active;
    const uint64_t from = u->sys->dspClock, to = from + frames;
    for (int i = 0; i < spans.count; ++i)
        if (spans.from[i] <= from && spans.to[i] >= to)
            return true;
    return false;
}

// Silences the frames of the block that lie in the unit's inactive spans.
void SilenceInactiveFrames(const DSPImpl* u, float* out, unsigned frames)
{
    const PauseSpans& spans = u->inactive;
    const uint64_t clock = u->sys->dspClock;
    for (int i = 0; i < spans.count; ++i)
    {
        const uint64_t a = std::max(spans.from[i], clock), b = std::min(spans.to[i], clock + frames);
        if (a < b)
            std::memset(out + (a - clock) * 2, 0, static_cast<size_t>(b - a) * 2 * sizeof(float));
    }
}

// dst += src x mix over n floats (distinct buffers, so the loop vectorises).
// Blocks of eight in straight-line code, which the compiler turns into vector adds at -O2.
void MixInto(float* __restrict dst, const float* __restrict src, float mix, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        float* d = dst + i;
        const float* s = src + i;
        d[0] += s[0] * mix;
        d[1] += s[1] * mix;
        d[2] += s[2] * mix;
        d[3] += s[3] * mix;
        d[4] += s[4] * mix;
        d[5] += s[5] * mix;
        d[6] += s[6] * mix;
        d[7] += s[7] * mix;
    }
    for (; i < n; ++i)
        dst[i] += src[i] * mix;
}
// Whether every other unit fed by `voice` takes nothing from it this block (a zero send, an
// inactive unit, an effect that is silent whatever comes in).
bool OnlyPulledThrough(DSPImpl* voice, ConnectionImpl* through, unsigned frames)
{
    if (!voice->ghostOutputs.empty() || through->from > voice->sys->dspClock)
        return false;
    for (ConnectionImpl* o : voice->outputs)
    {
        if (o == through || o->mix == 0.0f || InactiveThroughBlock(o->output, frames))
            continue;
        DSPImpl* t = o->output;
        if (t->effect && !t->bypass && t->effect->silent(t->params.data()))
            continue;
        return false;
    }
    return true;
}
} // namespace

static float* PullActive(DSPImpl* u, unsigned frames);

float* Pull(DSPImpl* u, unsigned frames)
{
    SystemImpl* sys = u->sys;
    float* out = u->out.data();
    if (u->cachedBlock == sys->blockIndex)
        return out;
    u->cachedBlock = sys->blockIndex;
    size_t n = static_cast<size_t>(frames) * 2;
    if (InactiveThroughBlock(u, frames) || (u->effect && !u->bypass && u->effect->silent(u->params.data())))
    {
        std::memset(out, 0, n * sizeof(float));
        return out;
    }
    PullActive(u, frames);
    if (u->inactive.count > 0)
        SilenceInactiveFrames(u, out, frames);
    return out;
}

// The block of a unit that is active for some of it at least.
static float* PullActive(DSPImpl* u, unsigned frames)
{
    SystemImpl* sys = u->sys;
    float* out = u->out.data();
    size_t n = static_cast<size_t>(frames) * 2;
    float* in = u->in.data();
    if (u->voiceOf && u->inputs.empty())
    {
        RenderVoice(u->voiceOf, nullptr, out, frames);
        return out;
    }
    std::memset(in, 0, n * sizeof(float));
    const uint64_t clock = sys->dspClock;
    // A connection heard for part of the block only: [first, last) of it.
    auto mixPart = [&](ConnectionImpl* c) {
        const unsigned first = c->from > clock ? static_cast<unsigned>(std::min<uint64_t>(c->from - clock, frames)) : 0;
        const unsigned last =
            c->until < clock + frames ? static_cast<unsigned>(c->until > clock ? c->until - clock : 0) : frames;
        if (first >= last)
            return;
        const float* src = Pull(c->input, frames);
        MixInto(in + first * 2, src + first * 2, c->mix, static_cast<size_t>(last - first) * 2);
    };
    for (ConnectionImpl* c : u->ghostInputs)
        if (c->mix != 0.0f)
            mixPart(c);
    for (ConnectionImpl* c : u->inputs)
    {
        if (c->mix == 0.0f)
            continue;
        if (c->from > clock)
        {
            mixPart(c);
            continue;
        }
        DSPImpl* src = c->input;
        if (src->voiceOf && src->inputs.empty() && src->active && src->cachedBlock != sys->blockIndex &&
            OnlyPulledThrough(src, c, frames))
        {
            // The channel's only listener is this sum: render into it, skipping the voice's buffer.
            src->cachedBlock = sys->blockIndex;
            RenderVoice(src->voiceOf, nullptr, in, frames, true, c->mix);
            continue;
        }
        MixInto(in, Pull(src, frames), c->mix, n);
    }
    if (u->voiceOf)
    {
        RenderVoice(u->voiceOf, u->inputs.empty() ? nullptr : in, out, frames);
        return out;
    }
    if (u->faderOf)
    {
        GroupImpl* g = u->faderOf;
        float target = g->mute ? 0.0f : g->volume;
        float from = u->faderGainL < 0 ? target : u->faderGainL;
        if (from == target)
        {
            for (size_t i = 0; i < n; ++i)
                out[i] = in[i] * target;
        }
        else
        {
            const float delta = (target - from) / static_cast<float>(frames);
            float gain = from;
            for (unsigned i = 0; i < frames; ++i)
            {
                gain += delta;
                out[i * 2] = in[i * 2] * gain;
                out[i * 2 + 1] = in[i * 2 + 1] * gain;
            }
        }
        u->faderGainL = target;
        return out;
    }
    if (u->bypass || u->isRoot || (!u->effect && !u->desc.read))
    {
        std::memcpy(out, in, n * sizeof(float));
        return out;
    }
    if (u->effect)
    {
        u->effect->process(u->params.data(), in, out, frames, 2);
        return out;
    }
    u->inCallback = true;
    Result r = u->desc.read(&u->state, in, out, frames, 2, 2);
    u->inCallback = false;
    if (r != kOK)
        std::memcpy(out, in, n * sizeof(float));
    return out;
}

static bool KitOwned(DSPImpl* u)
{
    return u->voiceOf || u->faderOf || u->isRoot;
}

// Whether `u`, through the connections it had before it was taken out, still pulls `to`.
static bool GhostReaches(DSPImpl* u, DSPImpl* to)
{
    for (ConnectionImpl* c : u->ghostInputs)
        if (Reaches(c->input, to) || GhostReaches(c->input, to))
            return true;
    return false;
}

// The connection leaves the units' own lists and is heard up to `frame` (not at all when it was to
// be heard from that frame on only).
static void MakeGhost(ConnectionImpl* c, uint64_t frame)
{
    if (c->from >= frame)
    {
        Disconnect(c);
        return;
    }
    auto& ins = c->output->inputs;
    ins.erase(std::remove(ins.begin(), ins.end(), c), ins.end());
    auto& outs = c->input->outputs;
    outs.erase(std::remove(outs.begin(), outs.end(), c), outs.end());
    c->output->ghostInputs.push_back(c);
    c->input->ghostOutputs.push_back(c);
    c->until = frame;
}

// The unit is used again (or goes) before the mixer reached the frame it was taken out in: what
// passed through it is heard around it at once, as if it had been taken out at the mixer's frame.
// A stopped channel's last samples that passed through it would be heard without it: they go
// silent now instead.
static void DropGhosts(DSPImpl* u)
{
    if (u->ghostInputs.empty() && u->ghostOutputs.empty() && u->madeAround.empty())
        return;
    std::vector<ChannelImpl*>& tails = u->sys->tails;
    for (size_t i = tails.size(); i-- > 0;)
        if (i < tails.size() && GhostReaches(u, tails[i]->voice))
            SilenceTail(tails[i]);
    while (!u->ghostInputs.empty())
        Disconnect(u->ghostInputs.back());
    while (!u->ghostOutputs.empty())
        Disconnect(u->ghostOutputs.back());
    for (ConnectionImpl* c : u->madeAround)
        if (c->alive)
            c->from = 0;
    u->madeAround.clear();
}

void ForgetGhosts(DSPImpl* u, uint64_t frame)
{
    for (size_t i = u->ghostInputs.size(); i-- > 0;)
        if (i < u->ghostInputs.size() && u->ghostInputs[i]->until <= frame)
            Disconnect(u->ghostInputs[i]);
    for (size_t i = u->ghostOutputs.size(); i-- > 0;)
        if (i < u->ghostOutputs.size() && u->ghostOutputs[i]->until <= frame)
            Disconnect(u->ghostOutputs[i]);
    if (u->ghostInputs.empty() && u->ghostOutputs.empty())
        u->madeAround.clear();
}

// Takes `u` out of where it is: what fed it now feeds what it fed, at the same input slots. When
// `atPresentFrame`, in lockstep, the change is heard from the clock's present frame: the mixer,
// up to a block behind, passes what it mixes before that frame through the unit as it was.
static void RemoveFromChain(DSPImpl* u, bool atPresentFrame = false)
{
    SystemImpl* sys = u->sys;
    const uint64_t at = atPresentFrame && sys->lockstep ? sys->presentFrame() : sys->dspClock;
    const bool deferred = at > sys->dspClock;
    if (!deferred)
    {
        DropGhosts(u);
        // A stopped channel's last samples that pass through the unit would be heard without
        // it: they go silent now instead.
        std::vector<ChannelImpl*>& tails = sys->tails;
        for (size_t i = tails.size(); i-- > 0;)
            if (i < tails.size() && Reaches(u, tails[i]->voice))
                SilenceTail(tails[i]);
    }
    std::vector<ConnectionImpl*> ins = u->inputs, outs = u->outputs;
    for (ConnectionImpl* o : outs)
    {
        DSPImpl* target = o->output;
        size_t slot =
            static_cast<size_t>(std::find(target->inputs.begin(), target->inputs.end(), o) - target->inputs.begin());
        float mix = o->mix;
        if (deferred)
            MakeGhost(o, at);
        else
            Disconnect(o);
        for (ConnectionImpl* i : ins)
            if (!Reaches(i->input, target))
            {
                ConnectionImpl* around = ConnectAt(target, i->input, mix, slot++);
                if (deferred)
                {
                    around->from = at;
                    u->madeAround.push_back(around);
                }
            }
    }
    for (ConnectionImpl* i : ins)
        if (deferred)
            MakeGhost(i, at);
        else
            Disconnect(i);
    if (GroupImpl* g = u->chainOf)
    {
        if (g->head == u)
            g->head = ins.empty() ? g->fader : ins.front()->input;
        u->chainOf = nullptr;
    }
}
} // namespace detail

// =============================================================================================
// [SECTION] DSP
Result DSP::release()
{
    AK_OBJECT(DSPImpl);
    if (KitOwned(self) || self == self->sys->reverbUnit)
        return kErrInvalidParam;
    // The mixer pulls under the kit lock, so no callback of this unit is running now.
    RemoveFromChain(self);
    while (!self->inputs.empty())
        Disconnect(self->inputs.back());
    while (!self->outputs.empty())
        Disconnect(self->outputs.back());
    if (self->desc.release)
        self->desc.release(&self->state);
    self->alive = false;
    self->effect.reset();
    self->out.reset(0, kMemoryDSPBuffer);
    self->in.reset(0, kMemoryDSPBuffer);
    return kOK;
}

Result DSP::getSystemObject(System** system)
{
    AK_OBJECT(DSPImpl);
    if (!system)
        return kErrInvalidParam;
    *system = self->sys;
    return kOK;
}

Result DSP::addInput(DSP* target, DSPConnection** connection)
{
    AK_OBJECT(DSPImpl);
    DSPImpl* t = static_cast<DSPImpl*>(target);
    if (!t)
        return kErrInvalidParam;
    if (!t->alive || t->sys != self->sys)
        return kErrInvalidHandle;
    if (t->isRoot || Reaches(t, self))
    {
        if (self->sys->systemCallback)
            self->sys->systemCallback(self->sys, kSystemCallbackBadDSPConnection, self, t);
        return kErrDSPConnection;
    }
    DropGhosts(self);
    DropGhosts(t);
    ConnectionImpl* c = Connect(self, t, 1.0f);
    if (connection)
        *connection = c;
    return kOK;
}

Result DSP::disconnectFrom(DSP* target)
{
    AK_OBJECT(DSPImpl);
    DSPImpl* t = static_cast<DSPImpl*>(target);
    if (!t)
        return kErrInvalidParam;
    std::vector<ConnectionImpl*> all = self->inputs;
    all.insert(all.end(), self->outputs.begin(), self->outputs.end());
    for (ConnectionImpl* c : all)
        if (c->input == t || c->output == t)
            Disconnect(c);
    return kOK;
}

Result DSP::disconnectAll(bool inputs, bool outputs)
{
    AK_OBJECT(DSPImpl);
    if (KitOwned(self) && inputs)
        return kErrInvalidParam;
    if (inputs)
        while (!self->inputs.empty())
            Disconnect(self->inputs.back());
    if (outputs)
        while (!self->outputs.empty())
            Disconnect(self->outputs.back());
    if (self->chainOf && (inputs || outputs))
    {
        GroupImpl* g = self->chainOf;
        if (g->head == self)
            g->head = g->fader;
        self->chainOf = nullptr;
    }
    return kOK;
}

Result DSP::remove()
{
    AK_OBJECT(DSPImpl);
    if (KitOwned(self))
        return kErrInvalidParam;
    RemoveFromChain(self, true);
    return kOK;
}

Result DSP::getNumInputs(int* numinputs)
{
    AK_OBJECT(DSPImpl);
    if (!numinputs)
        return kErrInvalidParam;
    *numinputs = static_cast<int>(self->inputs.size());
    return kOK;
}

Result DSP::getNumOutputs(int* numoutputs)
{
    AK_OBJECT(DSPImpl);
    if (!numoutputs)
        return kErrInvalidParam;
    *numoutputs = static_cast<int>(self->outputs.size());
    return kOK;
}

Result DSP::getInput(int index, DSP** input, DSPConnection** inputconnection)
{
    AK_OBJECT(DSPImpl);
    if (index < 0 || index >= static_cast<int>(self->inputs.size()))
        return kErrInvalidParam;
    ConnectionImpl* c = self->inputs[static_cast<size_t>(index)];
    if (input)
        *input = c->input;
    if (inputconnection)
        *inputconnection = c;
    return kOK;
}

Result DSP::getOutput(int index, DSP** output, DSPConnection** outputconnection)
{
    AK_OBJECT(DSPImpl);
    if (index < 0 || index >= static_cast<int>(self->outputs.size()))
        return kErrInvalidParam;
    ConnectionImpl* c = self->outputs[static_cast<size_t>(index)];
    if (output)
        *output = c->output;
    if (outputconnection)
        *outputconnection = c;
    return kOK;
}

Result DSP::setActive(bool active)
{
    AK_OBJECT(DSPImpl);
    // In lockstep the change takes effect at the clock's present frame, not at the start of the
    // block the mixer has yet to mix.
    SystemImpl* sys = self->sys;
    if (sys->lockstep && self->active != active)
    {
        if (active)
            self->inactive.resume(sys->presentFrame());
        else
            self->inactive.pause(sys->presentFrame());
    }
    self->active = active;
    return kOK;
}

Result DSP::getActive(bool* active)
{
    AK_OBJECT(DSPImpl);
    if (!active)
        return kErrInvalidParam;
    *active = self->active;
    return kOK;
}

Result DSP::setBypass(bool bypass)
{
    AK_OBJECT(DSPImpl);
    self->bypass = bypass;
    return kOK;
}

Result DSP::getBypass(bool* bypass)
{
    AK_OBJECT(DSPImpl);
    if (!bypass)
        return kErrInvalidParam;
    *bypass = self->bypass;
    return kOK;
}

Result DSP::reset()
{
    AK_OBJECT(DSPImpl);
    if (self->effect)
        self->effect->reset();
    else if (self->desc.reset)
        return self->desc.reset(&self->state);
    return kOK;
}

Result DSP::setParameter(int index, float value)
{
    AK_OBJECT(DSPImpl);
    if (!IsFinite(value))
        return kErrInvalidFloat;
    if (index < 0 || index >= static_cast<int>(self->paramDescs.size()))
        return kErrInvalidParam;
    const DSPParameterDesc& d = self->paramDescs[static_cast<size_t>(index)];
    value = Clampf(value, d.min, d.max);
    if (!self->effect && self->desc.setparameter)
    {
        Result r = self->desc.setparameter(&self->state, index, value);
        if (r != kOK)
            return r;
    }
    self->params[static_cast<size_t>(index)] = value;
    return kOK;
}

Result DSP::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    AK_OBJECT(DSPImpl);
    if (index < 0 || index >= static_cast<int>(self->paramDescs.size()))
        return kErrInvalidParam;
    float v = self->params[static_cast<size_t>(index)];
    char text[32] = {};
    if (!self->effect && self->desc.getparameter)
    {
        Result r = self->desc.getparameter(&self->state, index, &v, text);
        if (r != kOK)
            return r;
    }
    if (!text[0])
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
    if (value)
        *value = v;
    if (valuestr && valuestrlen > 0)
    {
        std::strncpy(valuestr, text, static_cast<size_t>(valuestrlen));
        valuestr[valuestrlen - 1] = '\0';
    }
    return kOK;
}

Result DSP::getNumParameters(int* numparams)
{
    AK_OBJECT(DSPImpl);
    if (!numparams)
        return kErrInvalidParam;
    *numparams = static_cast<int>(self->paramDescs.size());
    return kOK;
}

Result DSP::getParameterInfo(int index, char* name, char* label, char* description, int descriptionlen, float* min,
                             float* max)
{
    AK_OBJECT(DSPImpl);
    if (index < 0 || index >= static_cast<int>(self->paramDescs.size()))
        return kErrInvalidParam;
    const DSPParameterDesc& d = self->paramDescs[static_cast<size_t>(index)];
    if (name)
        std::memcpy(name, d.name, sizeof d.name);
    if (label)
        std::memcpy(label, d.label, sizeof d.label);
    if (description && descriptionlen > 0)
    {
        std::strncpy(description, d.description ? d.description : "", static_cast<size_t>(descriptionlen));
        description[descriptionlen - 1] = '\0';
    }
    if (min)
        *min = d.min;
    if (max)
        *max = d.max;
    return kOK;
}

Result DSP::getInfo(char* name, unsigned* version, int* channels, int* configwidth, int* configheight)
{
    AK_OBJECT(DSPImpl);
    if (name)
    {
        std::memcpy(name, self->desc.name, sizeof self->desc.name);
        name[sizeof self->desc.name - 1] = '\0';
    }
    if (version)
        *version = self->desc.version;
    if (channels)
        *channels = self->desc.channels;
    if (configwidth)
        *configwidth = self->desc.configwidth;
    if (configheight)
        *configheight = self->desc.configheight;
    return kOK;
}

Result DSP::getType(DSPType* type)
{
    AK_OBJECT(DSPImpl);
    if (!type)
        return kErrInvalidParam;
    *type = self->type;
    return kOK;
}

Result DSP::setUserData(void* userdata)
{
    AK_OBJECT(DSPImpl);
    self->userData = userdata;
    return kOK;
}

Result DSP::getUserData(void** userdata)
{
    AK_OBJECT(DSPImpl);
    if (!userdata)
        return kErrInvalidParam;
    *userdata = self->userData;
    return kOK;
}

// =============================================================================================
// [SECTION] DSPConnection
Result DSPConnection::getInput(DSP** input)
{
    AK_OBJECT(ConnectionImpl);
    if (!input)
        return kErrInvalidParam;
    *input = self->input;
    return kOK;
}

Result DSPConnection::getOutput(DSP** output)
{
    AK_OBJECT(ConnectionImpl);
    if (!output)
        return kErrInvalidParam;
    *output = self->output;
    return kOK;
}

Result DSPConnection::setMix(float volume)
{
    AK_OBJECT(ConnectionImpl);
    if (!IsFinite(volume))
        return kErrInvalidFloat;
    self->mix = Clampf(volume, 0.0f, 10.0f);
    return kOK;
}

Result DSPConnection::getMix(float* volume)
{
    AK_OBJECT(ConnectionImpl);
    if (!volume)
        return kErrInvalidParam;
    *volume = self->mix;
    return kOK;
}

// =============================================================================================
// [SECTION] Factories
Result System::createDSP(const DSPDescription* description, DSP** dsp)
{
    SystemImpl* self = static_cast<SystemImpl*>(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (!self->alive)
        return kErrInvalidHandle;
    if (!description || !dsp || description->numparameters < 0 || description->numparameters > 256 ||
        (description->numparameters > 0 && !description->paramdesc))
        return kErrInvalidParam;
    if (!self->initialized)
        return kErrUninitialized;
    DSPImpl* u = NewUnit(self, "");
    if (!u)
        return kErrMemory;
    u->desc = *description;
    u->desc.name[sizeof u->desc.name - 1] = '\0';
    u->userData = description->userdata;
    for (int i = 0; i < description->numparameters; ++i)
    {
        u->paramDescs.push_back(description->paramdesc[i]);
        u->params.push_back(description->paramdesc[i].defaultval);
    }
    if (u->desc.create)
    {
        Result r = u->desc.create(&u->state);
        if (r != kOK)
        {
            u->alive = false;
            return r;
        }
    }
    *dsp = u;
    return kOK;
}

Result System::createDSPByType(DSPType type, DSP** dsp)
{
    SystemImpl* self = static_cast<SystemImpl*>(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (!self->alive)
        return kErrInvalidHandle;
    if (!dsp)
        return kErrInvalidParam;
    if (!self->initialized)
        return kErrUninitialized;
    std::vector<float> params;
    std::vector<DSPParameterDesc> descs;
    std::unique_ptr<Effect> effect = MakeEffect(type, params, descs);
    if (!effect)
        return kErrUnsupported;
    static const char* const kNames[kDSPTypeCount] = {"", "", "", "Lowpass", "", "Highpass", "Echo", "", "Distortion",
                                                      "", "", "", "Chorus",  "", "",         "",     "", "SFX Reverb"};
    DSPImpl* u = NewUnit(self, kNames[type]);
    if (!u)
        return kErrMemory;
    u->type = type;
    u->effect = std::move(effect);
    u->effect->setRate(self->sampleRate);
    u->params = std::move(params);
    u->paramDescs = std::move(descs);
    *dsp = u;
    return kOK;
}

Result System::createChannelGroup(const char* name, ChannelGroup** channelgroup)
{
    if (Result injected = InjectedFailure("System::createChannelGroup"))
        return injected;
    SystemImpl* self = static_cast<SystemImpl*>(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (!self->alive)
        return kErrInvalidHandle;
    if (!channelgroup)
        return kErrInvalidParam;
    if (!self->initialized)
        return kErrUninitialized;
    GroupImpl* g = new GroupImpl();
    g->sys = self;
    g->name = name ? name : "";
    g->fader = NewUnit(self, "ChannelGroup");
    if (!g->fader)
    {
        delete g;
        return kErrMemory;
    }
    g->fader->faderOf = g;
    g->head = g->fader;
    self->allGroups.push_back(g);
    // A new group hangs under the master group until it is added elsewhere.
    g->parent = self->master;
    self->master->children.push_back(g);
    Connect(self->master->fader, g->head, 1.0f);
    *channelgroup = g;
    return kOK;
}

// =============================================================================================
// [SECTION] ChannelGroup
namespace
{
void Unparent(GroupImpl* g)
{
    while (!g->head->outputs.empty())
        Disconnect(g->head->outputs.back());
    if (g->parent)
    {
        auto& c = g->parent->children;
        c.erase(std::remove(c.begin(), c.end(), g), c.end());
        g->parent = nullptr;
    }
}

void StopGroup(GroupImpl* g)
{
    std::vector<ChannelImpl*> channels = g->channels;
    for (ChannelImpl* c : channels)
        StopChannel(c);
    for (GroupImpl* child : g->children)
        StopGroup(child);
}
} // namespace

Result ChannelGroup::release()
{
    AK_OBJECT(GroupImpl);
    if (self == self->sys->master)
        return kErrInvalidParam;
    GroupImpl* heir = self->parent ? self->parent : self->sys->master;
    std::vector<ChannelImpl*> channels = self->channels;
    for (ChannelImpl* c : channels)
        AttachChannelToGroup(c, heir);
    std::vector<GroupImpl*> children = self->children;
    for (GroupImpl* child : children)
        heir->addGroup(child);
    Unparent(self);
    // The chain's own units stay alive, out of the graph (and out of what is still to be heard
    // through units taken out before: the fader's memory goes).
    DropGhosts(self->fader);
    DSPImpl* u = self->head;
    while (u && u != self->fader)
    {
        DropGhosts(u);
        DSPImpl* next = u->inputs.empty() ? nullptr : u->inputs.front()->input;
        while (!u->inputs.empty())
            Disconnect(u->inputs.back());
        while (!u->outputs.empty())
            Disconnect(u->outputs.back());
        u->chainOf = nullptr;
        u = next;
    }
    while (!self->fader->inputs.empty())
        Disconnect(self->fader->inputs.back());
    while (!self->fader->outputs.empty())
        Disconnect(self->fader->outputs.back());
    self->fader->alive = false;
    self->fader->faderOf = nullptr;
    self->fader->out.reset(0, kMemoryDSPBuffer);
    self->fader->in.reset(0, kMemoryDSPBuffer);
    self->head = self->fader;
    self->alive = false;
    return kOK;
}

Result ChannelGroup::getSystemObject(System** system)
{
    AK_OBJECT(GroupImpl);
    if (!system)
        return kErrInvalidParam;
    *system = self->sys;
    return kOK;
}

Result ChannelGroup::setVolume(float volume)
{
    AK_OBJECT(GroupImpl);
    if (!IsFinite(volume))
        return kErrInvalidFloat;
    self->volume = Clampf(volume, 0.0f, 1.0f);
    return kOK;
}

Result ChannelGroup::getVolume(float* volume)
{
    AK_OBJECT(GroupImpl);
    if (!volume)
        return kErrInvalidParam;
    *volume = self->volume;
    return kOK;
}

Result ChannelGroup::setPitch(float pitch)
{
    AK_OBJECT(GroupImpl);
    if (!IsFinite(pitch))
        return kErrInvalidFloat;
    self->pitch = Clampf(pitch, 0.0f, 10.0f);
    return kOK;
}

Result ChannelGroup::getPitch(float* pitch)
{
    AK_OBJECT(GroupImpl);
    if (!pitch)
        return kErrInvalidParam;
    *pitch = self->pitch;
    return kOK;
}

Result ChannelGroup::setMute(bool mute)
{
    AK_OBJECT(GroupImpl);
    self->mute = mute;
    return kOK;
}

Result ChannelGroup::getMute(bool* mute)
{
    AK_OBJECT(GroupImpl);
    if (!mute)
        return kErrInvalidParam;
    *mute = self->mute;
    return kOK;
}

Result ChannelGroup::setPaused(bool paused)
{
    AK_OBJECT(GroupImpl);
    if (self->sys->lockstep && self->paused != paused)
    {
        // Its channels are held from the clock's present frame, as a channel's own pause is.
        if (paused)
            self->pauses.pause(self->sys->presentFrame());
        else
            self->pauses.resume(self->sys->presentFrame());
    }
    self->paused = paused;
    return kOK;
}

Result ChannelGroup::getPaused(bool* paused)
{
    AK_OBJECT(GroupImpl);
    if (!paused)
        return kErrInvalidParam;
    *paused = self->paused;
    return kOK;
}

Result ChannelGroup::setAudibilityFactor(float factor)
{
    AK_OBJECT(GroupImpl);
    if (!IsFinite(factor))
        return kErrInvalidFloat;
    self->audibilityFactor = Clampf(factor, 0.0f, 10.0f);
    return kOK;
}

Result ChannelGroup::getAudibilityFactor(float* factor)
{
    AK_OBJECT(GroupImpl);
    if (!factor)
        return kErrInvalidParam;
    *factor = self->audibilityFactor;
    return kOK;
}

Result ChannelGroup::stop()
{
    AK_OBJECT(GroupImpl);
    StopGroup(self);
    return kOK;
}

Result ChannelGroup::addGroup(ChannelGroup* group)
{
    if (Result injected = InjectedFailure("ChannelGroup::addGroup"))
        return injected;
    AK_OBJECT(GroupImpl);
    GroupImpl* g = static_cast<GroupImpl*>(group);
    if (!g)
        return kErrInvalidParam;
    if (!g->alive || g->sys != self->sys)
        return kErrInvalidHandle;
    for (GroupImpl* p = self; p; p = p->parent)
        if (p == g)
            return kErrInvalidParam; // a group cannot hang below itself
    if (g == self->sys->master)
        return kErrInvalidParam;
    Unparent(g);
    g->parent = self;
    self->children.push_back(g);
    Connect(self->fader, g->head, 1.0f);
    return kOK;
}

Result ChannelGroup::getNumGroups(int* numgroups)
{
    AK_OBJECT(GroupImpl);
    if (!numgroups)
        return kErrInvalidParam;
    *numgroups = static_cast<int>(self->children.size());
    return kOK;
}

Result ChannelGroup::getGroup(int index, ChannelGroup** group)
{
    AK_OBJECT(GroupImpl);
    if (!group || index < 0 || index >= static_cast<int>(self->children.size()))
        return kErrInvalidParam;
    *group = self->children[static_cast<size_t>(index)];
    return kOK;
}

Result ChannelGroup::getParentGroup(ChannelGroup** group)
{
    AK_OBJECT(GroupImpl);
    if (!group)
        return kErrInvalidParam;
    *group = self->parent;
    return kOK;
}

Result ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    AK_OBJECT(GroupImpl);
    DSPImpl* u = static_cast<DSPImpl*>(dsp);
    if (!u)
        return kErrInvalidParam;
    if (!u->alive || u->sys != self->sys)
        return kErrInvalidHandle;
    if (KitOwned(u))
        return kErrInvalidParam;
    DSPImpl* old = self->head;
    // A unit put back on what fed it before it was taken out (a source's filters, taken out with
    // its stop and put back with its next play) keeps sounding through its old connections up to
    // the frame it was taken out in, and through the new ones from there. Put anywhere else it
    // drops them.
    uint64_t ghostUntil = 0;
    for (ConnectionImpl* g : u->ghostInputs)
        ghostUntil = g->input == old ? std::max(ghostUntil, g->until) : UINT64_MAX;
    if (ghostUntil == UINT64_MAX || ghostUntil <= self->sys->dspClock)
    {
        DropGhosts(u);
        ghostUntil = 0;
    }
    if (!u->inputs.empty() || !u->outputs.empty() || u->chainOf)
        RemoveFromChain(u);
    old = self->head;
    // The new unit takes the old head's place in whatever pulled it, slot for slot.
    for (ConnectionImpl* o : old->outputs)
    {
        o->input = u;
        u->outputs.push_back(o);
    }
    old->outputs.clear();
    ConnectionImpl* c = Connect(u, old, 1.0f);
    c->from = ghostUntil;
    self->head = u;
    u->chainOf = self;
    if (connection)
        *connection = c;
    return kOK;
}

Result ChannelGroup::getDSPHead(DSP** dsp)
{
    AK_OBJECT(GroupImpl);
    if (!dsp)
        return kErrInvalidParam;
    *dsp = self->head;
    return kOK;
}

Result ChannelGroup::getName(char* name, int namelen)
{
    AK_OBJECT(GroupImpl);
    if (!name || namelen <= 0)
        return kErrInvalidParam;
    std::strncpy(name, self->name.c_str(), static_cast<size_t>(namelen));
    name[namelen - 1] = '\0';
    return kOK;
}

Result ChannelGroup::getNumChannels(int* numchannels)
{
    AK_OBJECT(GroupImpl);
    if (!numchannels)
        return kErrInvalidParam;
    *numchannels = static_cast<int>(self->channels.size());
    return kOK;
}

Result ChannelGroup::getChannel(int index, Channel** channel)
{
    AK_OBJECT(GroupImpl);
    if (!channel || index < 0 || index >= static_cast<int>(self->channels.size()))
        return kErrInvalidParam;
    *channel = self->channels[static_cast<size_t>(index)];
    return kOK;
}

Result ChannelGroup::setUserData(void* userdata)
{
    AK_OBJECT(GroupImpl);
    self->userData = userdata;
    return kOK;
}

Result ChannelGroup::getUserData(void** userdata)
{
    AK_OBJECT(GroupImpl);
    if (!userdata)
        return kErrInvalidParam;
    *userdata = self->userData;
    return kOK;
}
} // namespace audiokit
