#pragma once
// The kit's inside: the objects behind the public classes, the graph, the decoders and the
// effects. Everything here is guarded by the owning system's lock (a recursive mutex: the mixer
// holds it while it pulls a block, and read callbacks may call the kit on the same thread).

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Kits/AudioKit/AudioKit.h"

namespace audiokit::detail
{
// The result injected for the named call (SetInjectedFailure), kOK when none; a single atomic
// load while nothing is injected.
Result InjectedFailure(const char* call);

// ---------------------------------------------------------------------------------------------
// Memory through the hooks of Memory_Initialize.
void* KitAlloc(size_t size, MemoryType type);
void KitFree(void* ptr, MemoryType type);

struct KitObject
{
    static void* operator new(size_t size) { return KitAlloc(size, kMemoryNormal); }
    static void operator delete(void* ptr) { KitFree(ptr, kMemoryNormal); }
};

// A float buffer from the hooks.
class FloatBuffer
{
public:
    FloatBuffer() = default;
    FloatBuffer(const FloatBuffer&) = delete;
    FloatBuffer& operator=(const FloatBuffer&) = delete;
    ~FloatBuffer() { reset(0, m_Type); }
    // False when the hooks gave no memory. The contents are zeroed unless `zero` is false.
    bool reset(size_t count, MemoryType type, bool zero = true);
    void swap(FloatBuffer& other)
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Type, other.m_Type);
    }
    float* data() { return m_Data; }
    const float* data() const { return m_Data; }
    size_t size() const { return m_Size; }

private:
    float* m_Data = nullptr;
    size_t m_Size = 0;
    MemoryType m_Type = kMemoryDSPBuffer;
};

bool IsFinite(float v);
bool IsFinite(const Vector& v);

struct SystemImpl;

// Lockstep: the spans of the clock's frames in which a channel or a group is paused, as the
// caller paused and resumed it. The mixer runs up to a block behind the clock; it goes silent
// and holds the position exactly inside these spans. A span still open ends at UINT64_MAX.
struct PauseSpans
{
    // As many spans as the caller made while the mixer stood: every pause and resume is heard.
    std::vector<uint64_t> from;
    std::vector<uint64_t> to;
    int count = 0;
    bool open() const { return count > 0 && to[count - 1] == UINT64_MAX; }
    // Paused from `frame` on; nothing when already paused.
    void pause(uint64_t frame);
    // Sounding again from `frame`; a span that has not begun by then is dropped.
    void resume(uint64_t frame);
    // Spans over by `frame` go.
    void forget(uint64_t frame);
};

struct DSPImpl;
struct GroupImpl;
struct ChannelImpl;
struct SoundImpl;

// ---------------------------------------------------------------------------------------------
// Graph
struct ConnectionImpl : DSPConnection, KitObject
{
    SystemImpl* sys = nullptr;
    DSPImpl* input = nullptr;  // the unit pulled
    DSPImpl* output = nullptr; // the unit that pulls
    float mix = 1.0f;
    bool alive = true;
    uint64_t diedAt = 0; // DSP clock of the disconnection
    // Lockstep, a unit taken out of its chain in a frame the mixer has not reached: the new
    // connection around it is heard from that frame (`from`), the old ones through it, kept
    // apart from the units' own lists, up to it (`until`).
    uint64_t from = 0;
    uint64_t until = UINT64_MAX;
};

// A built-in effect's processing; parameters live in the unit.
struct Effect
{
    virtual ~Effect() = default;
    virtual void setRate(int rate) = 0;
    virtual void process(const float* params, const float* in, float* out, unsigned frames, int channels) = 0;
    virtual void reset() = 0;
    // True when the output is silence whatever the input: the unit then pulls nothing.
    virtual bool silent(const float*) const { return false; }
};

struct DSPImpl : DSP, KitObject
{
    SystemImpl* sys = nullptr;
    bool alive = true;
    DSPType type = kDSPTypeUnknown;
    DSPDescription desc{};
    DSPState state{};
    void* userData = nullptr;
    bool active = true;
    // Lockstep: the spans of the clock's frames in which the caller had the unit inactive, so
    // that a unit switched off in a frame (a source's filters when its sound stops) still passes
    // what the mixer has yet to mix up to that frame's sample.
    PauseSpans inactive;
    bool bypass = false;
    std::vector<ConnectionImpl*> inputs;
    std::vector<ConnectionImpl*> outputs;
    // Lockstep: the connections through the unit as it was before it was taken out of its chain,
    // still heard up to the frame it was taken out in, and the ones made around it then.
    std::vector<ConnectionImpl*> ghostInputs;
    std::vector<ConnectionImpl*> ghostOutputs;
    std::vector<ConnectionImpl*> madeAround;
    std::vector<float> params;
    std::vector<DSPParameterDesc> paramDescs;
    std::unique_ptr<Effect> effect;

    // Roles in the graph.
    GroupImpl* faderOf = nullptr;   // the group's fader: applies its volume and mute
    GroupImpl* chainOf = nullptr;   // a unit added to that group's chain
    ChannelImpl* voiceOf = nullptr; // a channel's voice: renders the channel
    bool isRoot = false;            // the output unit
    std::atomic<bool> inCallback{false};

    // The block last computed, and its result.
    uint64_t cachedBlock = UINT64_MAX;
    FloatBuffer out;
    FloatBuffer in;
    float faderGainL = -1; // the fader's last gain, ramped towards the new one over a block
};

// ---------------------------------------------------------------------------------------------
// Channel groups
struct GroupImpl : ChannelGroup, KitObject
{
    SystemImpl* sys = nullptr;
    bool alive = true;
    std::string name;
    DSPImpl* fader = nullptr;
    DSPImpl* head = nullptr; // the top of the chain; its output feeds the parent's fader
    GroupImpl* parent = nullptr;
    std::vector<GroupImpl*> children;
    std::vector<ChannelImpl*> channels;
    float volume = 1.0f;
    float pitch = 1.0f;
    float audibilityFactor = 1.0f;
    bool mute = false;
    bool paused = false;
    PauseSpans pauses; // lockstep: when the mixer holds its channels
    void* userData = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Sounds and decoders

// Bytes read through the file hooks or from memory, seen through a window (offset, length).
struct ByteSource
{
    virtual ~ByteSource() = default;
    virtual int64_t size() const = 0;
    // Bytes read at `pos` (clamped to the window); -1 on a read error.
    virtual int64_t readAt(int64_t pos, void* buffer, int64_t bytes) = 0;
};

struct Decoder
{
    virtual ~Decoder() = default;
    int channels = 0;
    int rate = 0;
    int64_t frames = 0; // -1 when unknown
    SoundType type = kSoundTypeUnknown;
    SoundFormat format = kFormatNone;
    int bits = 0;
    // Interleaved float frames; fewer than asked at the end, -1 on damage.
    virtual int64_t read(float* out, int64_t count) = 0;
    virtual bool seek(int64_t frame) = 0;
};

// A sound's stream, or a channel's reader of a compressed sample: decoded frames ahead of the
// mixer in a ring, the decoder behind them.
struct StreamState
{
    std::unique_ptr<Decoder> decoder;
    std::mutex lock;
    std::vector<float> ring; // stereo frames
    size_t capacity = 0, readPos = 0, count = 0;
    bool eof = false;
    bool failed = false;
    int64_t seekTo = 0;    // -1 none; else the frame the decoder goes to next
    uint64_t consumed = 0; // frames consumed since the last seek
    uint64_t seekBase = 0; // the frame of the last seek
    bool loop = false;
    uint32_t loopStart = 0;
    int64_t decoderFrame = 0;
};

struct SoundImpl : Sound, KitObject
{
    SystemImpl* sys = nullptr;
    bool alive = true;
    std::string name;
    unsigned mode = 0;
    SoundType type = kSoundTypeUnknown;
    SoundFormat format = kFormatNone;
    int channels = 1;
    int bits = 16;
    float defaultFrequency = 44100;
    float defaultVolume = 1;
    float defaultPan = 0;
    int defaultPriority = 128;
    uint32_t length = 0; // frames
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0; // inclusive
    uint64_t encodedBytes = 0;
    FloatBuffer data; // decoded samples, interleaved
    std::vector<SoundImpl*> subSounds;
    SoundImpl* parent = nullptr;
    std::atomic<int> openState{kOpenStateReady};
    Result openResult = kOK;
    std::unique_ptr<StreamState> stream;
    // Compressed samples: the encoded bytes stay in memory and every channel decodes its own way
    // through them with a decoder from here.
    std::function<std::unique_ptr<Decoder>()> makeDecoder;
    void* userData = nullptr;
    int playing = 0; // channels playing it
    SoundNonBlockCallback nonBlockCallback = nullptr;
    ~SoundImpl();
};

// ---------------------------------------------------------------------------------------------
// Channels
struct ChannelImpl : Channel, KitObject
{
    SystemImpl* sys = nullptr;
    bool alive = true;  // false once its end has been reported
    bool ended = false; // finished or stopped; its end waits for the next update
    int index = -1;
    uint64_t serial = 0; // creation order: the tie-break among equals
    SoundImpl* sound = nullptr;
    DSPImpl* played = nullptr; // playDSP's unit
    DSPImpl* voice = nullptr;
    GroupImpl* group = nullptr;
    ConnectionImpl* reverbSend = nullptr;

    float volume = 1;
    float frequency = 44100;
    float pan = 0;
    bool mute = false;
    bool paused = false;
    int priority = 128;
    unsigned mode = 0;
    int loopCount = -1;
    uint64_t delay[kDelayTypeCount] = {0, 0, 0, 0};
    // Lockstep: the clock's frame when the channel was played or last resumed. The mixer runs
    // behind the clock by up to a block, so without it a sound would start at the block's first
    // frame instead of at the frame it was played in.
    uint64_t heldUntil = 0;
    // Lockstep: the spans in which the caller had the channel paused.
    PauseSpans pauses;
    // Lockstep: stopped in a frame the mixer has not reached, the channel is ended for the caller
    // at once while its voice sounds up to the clock's frame of the stop (`tailUntil`), then goes.
    bool tail = false;
    uint64_t tailUntil = 0;
    // Lockstep: a stream played again while a stopped channel's last samples still read it. The
    // stream restarts (at `streamRestartAt`) only once those samples are mixed, so that the old
    // channel sounds up to its stop and the new one from the stream's start.
    bool streamRestartPending = false;
    uint32_t streamRestartAt = 0;
    // Lockstep: a position set in a frame the mixer has not reached, taken at that frame.
    bool seekPending = false;
    uint64_t seekAt = 0;
    double seekTo = 0;
    ReverbChannelProperties reverb{0, 0, 0, nullptr};
    Vector pos{0, 0, 0}, vel{0, 0, 0}, cone{0, 0, 1};
    float coneInside = 360, coneOutside = 360, coneOutsideVolume = 1;
    float minDistance = 1, maxDistance = 10000;
    float dopplerLevel = 1, panLevel = 1, spread = 0;
    ChannelCallback callback = nullptr;
    void* userData = nullptr;

    // From System::update.
    float distanceGain = 1; // the roll-off's gain times the cone's
    float pan3D = 0;
    float spreadWidth = 0;
    float dopplerRatio = 1;
    bool isVirtual = false;
    bool reportedVirtual = false;

    // The mixer's.
    double position = 0; // frames into the sound
    int loopsLeft = -1;
    float gainL = -1, gainR = -1; // last block's gains (-1: none yet, start at the target)
    bool reachedEnd = false;
    uint64_t renderedBlock = UINT64_MAX;
    uint64_t diedAt = 0;              // DSP clock when its end was reported
    bool reverse = false;             // a ping-pong loop on its way back
    std::unique_ptr<StreamState> own; // a compressed sample's reader, this channel's alone
    ~ChannelImpl();
};

// ---------------------------------------------------------------------------------------------
// Helpers the parts share
class OutputBackend;
Result CheckAlive(SystemImpl* sys, bool alive);
DSPImpl* NewUnit(SystemImpl* sys, const char* name);
ConnectionImpl* Connect(DSPImpl* output, DSPImpl* input, float mix);
void Disconnect(ConnectionImpl* connection);
// Lockstep: the ghosts of a unit taken out of its chain whose frame the mixer has passed go.
void ForgetGhosts(DSPImpl* unit, uint64_t frame);
bool Reaches(DSPImpl* from, DSPImpl* to);
float* Pull(DSPImpl* unit, unsigned frames);
// Renders one block of the channel into `out` (cleared first), or added to it times `mix`.
void RenderVoice(ChannelImpl* channel, const float* input, float* out, unsigned frames, bool accumulate = false,
                 float mix = 1.0f);
void AdvanceSilently(ChannelImpl* channel, unsigned frames);
// Ends the channel at once, its voice silent from the block being mixed.
void EndChannel(ChannelImpl* channel);
// The caller's stop: in lockstep the voice sounds on up to the clock's present frame.
void StopChannel(ChannelImpl* channel);
// A stopped channel's voice that still sounds goes silent now (its sound is going, or replayed).
void SilenceTail(ChannelImpl* channel);
void DetachChannelFromGroup(ChannelImpl* channel);
void AttachChannelToGroup(ChannelImpl* channel, GroupImpl* group);
float EffectivePitch(GroupImpl* group);
bool EffectivelyPaused(ChannelImpl* channel);
float GroupVolume(GroupImpl* group);
float GroupAudibility(GroupImpl* group);
std::unique_ptr<Effect> MakeEffect(DSPType type, std::vector<float>& params, std::vector<DSPParameterDesc>& descs);
void ReleaseSoundData(SoundImpl* sound);
// Streams (a sound's, filled by the stream thread) and channel readers (filled on demand).
int64_t StreamRead(StreamState& stream, unsigned channelMode, float* out, int64_t frames);
void StreamRestart(StreamState& stream, uint32_t frame, uint32_t loopStart);
// True when this consumption took the ring down to half: the stream thread should top it up.
bool StreamConsume(StreamState& stream, int64_t frames);
uint64_t StreamPosition(StreamState& stream);
bool StreamStarving(StreamState& stream);
void StreamFill(StreamState& stream, int64_t frames);
std::unique_ptr<StreamState> MakeChannelReader(SoundImpl* sound);
float Clampf(float v, float lo, float hi);

// ---------------------------------------------------------------------------------------------
// The system
struct SystemImpl : System, KitObject
{
    std::recursive_mutex lock;
    bool alive = true;
    bool initialized = false;

    // Settings before init.
    OutputType outputType = kOutputAutoDetect;
    int driver = 0;
    int softwareChannels = 64;
    int sampleRate = 22050;
    SoundFormat format = kFormatPCMFloat;
    int maxInputChannels = 8;
    ResampleMethod resample = kResampleLinear;
    unsigned bufferLength = 1024;
    int numBuffers = 4;
    SpeakerMode speakerMode = kSpeakerModeStereo;
    FileOpenCallback fileOpen = nullptr;
    FileCloseCallback fileClose = nullptr;
    FileReadCallback fileRead = nullptr;
    FileSeekCallback fileSeek = nullptr;
    SystemCallback systemCallback = nullptr;
    Rolloff3DCallback rolloffCallback = nullptr;
    unsigned streamBufferSize = 16384;
    TimeUnit streamBufferUnit = kTimeUnitRawBytes;
    float dopplerScale = 1, distanceFactor = 1, rolloffScale = 1;
    Vector listenerPos{0, 0, 0}, listenerVel{0, 0, 0}, listenerForward{0, 0, 1}, listenerUp{0, 1, 0};
    ReverbProperties reverbProps{};
    void* userData = nullptr;
    void* extraDriverData = nullptr;
    int maxChannels = 0;

    // The graph.
    DSPImpl* root = nullptr;
    GroupImpl* master = nullptr;
    DSPImpl* reverbUnit = nullptr;

    // Every object made, kept until release so that stale pointers answer 36.
    std::vector<ChannelImpl*> allChannels;
    std::vector<SoundImpl*> allSounds;
    std::vector<DSPImpl*> allUnits;
    std::vector<GroupImpl*> allGroups;
    std::vector<ConnectionImpl*> allConnections;
    std::vector<ChannelImpl*> slots; // maxChannels; null where free
    uint64_t nextSerial = 0;
    std::vector<ChannelImpl*> endedChannels; // waiting for update to report them
    std::vector<ChannelImpl*> tails;         // stopped, their voices sounding up to the stop's frame
    // Channels and connections long gone are made again in the same memory, so that a system
    // playing for hours keeps a bounded number of them: a stale pointer still reaches memory of
    // the kit (answering 36 unless its object has been reused).
    std::deque<ChannelImpl*> deadChannels;
    std::deque<ConnectionImpl*> deadConnections;
    uint64_t reuseAfterFrames() const { return static_cast<uint64_t>(sampleRate) * 10; }

    // Mixing.
    uint64_t dspClock = 0;
    uint64_t blockIndex = 0;
    FloatBuffer mixBuffer;
    std::unique_ptr<OutputBackend> output;
    std::thread mixer;
    std::atomic<bool> mixerRunning{false};
    std::mutex paceLock; // pacing only; never held with `lock`
    std::condition_variable paceWake;
    uint64_t targetFrames = 0; // lockstep: frames the clock has passed since init
    uint64_t mixedFrames = 0;
    int64_t lockstepOriginTicks = 0;
    bool lockstep = false;
    std::function<int64_t()> lockstepClock; // the pacing clock, kept from init
    int64_t lockstepTicksPerSecond = 1;
    bool flushTail = false; // close: mix the part block the clock has passed

    // Streams and non-blocking opens.
    std::thread streamThread;
    std::thread loaderThread;
    std::atomic<bool> workersRunning{false};
    std::mutex workLock;
    std::mutex fillLock;                // held by the stream thread while it fills; release waits for it
    std::condition_variable workWake;   // the loader: a sound queued to open
    std::condition_variable streamWake; // the stream thread: a stream added, restarted or half played
    bool streamWork = false;            // under workLock: set by wakeStreams, taken by the stream thread
    std::vector<SoundImpl*> loadQueue;
    std::vector<SoundImpl*> streams;

    // Devices seen at the last poll (SDL), for the device-list callback.
    std::vector<std::string> lastDeviceNames;
    uint64_t lastDevicePoll = 0;

    void mixBlock(unsigned frames);
    void mixerLoop();
    // Lockstep: the whole blocks the clock has passed, waiting for the mixer without the kit lock.
    void mixToClock();
    // Lockstep: the frames the clock has passed since init, a part block included (what a sound
    // played now is timed to); otherwise the mixer's clock.
    uint64_t presentFrame() const;
    void streamLoop();
    // Has the stream thread look at its streams now rather than at its next timeout.
    void wakeStreams();
    void loaderLoop();
    void startWorkers();
    void stopWorkers();
    void releaseAll(bool destroy);
    void update3D();
    void chooseVoices();
    void deliverCallbacks();
    void pollDevices();
    int realVoiceCount() const;
};

SystemImpl* Sys(System* s);
} // namespace audiokit::detail
