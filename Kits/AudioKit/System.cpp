// The system: settings, init and close, the "AudioMixer" thread and its pacing, and the
// per-frame update (3D, voice choice, callbacks, device polling).
//
// [SECTION] memory and debug   [SECTION] settings   [SECTION] init and close
// [SECTION] mixing             [SECTION] update     [SECTION] factories
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Kits/AudioKit/Internal.h"
#include "Kits/AudioKit/OutputBackend.h"

namespace audiokit
{
using namespace detail;

// =============================================================================================
// [SECTION] memory and debug
namespace
{
// Set while update delivers callbacks, and on the mixer thread: an update from there would wait
// for a mix that cannot run.
thread_local bool t_NoUpdate = false;

MemoryAllocCallback g_Alloc = nullptr;
MemoryReallocCallback g_Realloc = nullptr;
MemoryFreeCallback g_Free = nullptr;
std::atomic<int> g_Current{0}, g_Max{0};
std::atomic<unsigned> g_DebugLevel{kDebugLevelNone};
std::atomic<int> g_Systems{0};
} // namespace

Result Memory_Initialize(void* poolmem, int poollen, MemoryAllocCallback useralloc, MemoryReallocCallback userrealloc,
                         MemoryFreeCallback userfree, MemoryType)
{
    if (g_Systems.load() > 0)
        return kErrInitialized;
    if (poolmem || poollen)
        return kErrUnsupported; // the kit allocates through the hooks or the heap, not from a pool
    if ((useralloc != nullptr) != (userfree != nullptr))
        return kErrInvalidParam;
    g_Alloc = useralloc;
    g_Realloc = userrealloc;
    g_Free = userfree;
    return kOK;
}

Result Memory_GetStats(int* currentalloced, int* maxalloced)
{
    if (currentalloced)
        *currentalloced = g_Current.load();
    if (maxalloced)
        *maxalloced = g_Max.load();
    return kOK;
}

Result Debug_SetLevel(unsigned level)
{
    g_DebugLevel = level;
    return kOK;
}

Result Debug_GetLevel(unsigned* level)
{
    if (Result injected = detail::InjectedFailure("Debug_GetLevel"))
        return injected;
    if (!level)
        return kErrInvalidParam;
    *level = g_DebugLevel.load();
    return kOK;
}

namespace detail
{
// Each block carries its size in front so that the free hook and the statistics know it.
void* KitAlloc(size_t size, MemoryType type)
{
    size_t total = size + 16;
    if (total > 0xffffffffu)
        return nullptr;
    void* raw = g_Alloc ? g_Alloc(static_cast<unsigned>(total), type) : std::malloc(total);
    if (!raw)
        return nullptr;
    *static_cast<size_t*>(raw) = size;
    int now = g_Current.fetch_add(static_cast<int>(size)) + static_cast<int>(size);
    int max = g_Max.load();
    while (now > max && !g_Max.compare_exchange_weak(max, now))
    {
    }
    return static_cast<char*>(raw) + 16;
}

void KitFree(void* ptr, MemoryType type)
{
    if (!ptr)
        return;
    void* raw = static_cast<char*>(ptr) - 16;
    g_Current.fetch_sub(static_cast<int>(*static_cast<size_t*>(raw)));
    if (g_Free)
        g_Free(raw, type);
    else
        std::free(raw);
}

bool FloatBuffer::reset(size_t count, MemoryType type, bool zero)
{
    if (m_Data)
        KitFree(m_Data, m_Type);
    m_Data = nullptr;
    m_Size = 0;
    m_Type = type;
    if (count == 0)
        return true;
    if (count > (size_t(1) << 31))
        return false;
    m_Data = static_cast<float*>(KitAlloc(count * sizeof(float), type));
    if (!m_Data)
        return false;
    if (zero)
        std::memset(m_Data, 0, count * sizeof(float));
    m_Size = count;
    return true;
}

bool IsFinite(float v)
{
    return std::isfinite(v);
}

bool IsFinite(const Vector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float Clampf(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

SystemImpl* Sys(System* s)
{
    return static_cast<SystemImpl*>(s);
}

Result CheckAlive(SystemImpl*, bool alive)
{
    return alive ? kOK : kErrInvalidHandle;
}

int SystemImpl::realVoiceCount() const
{
    int n = 0;
    for (ChannelImpl* c : slots)
        if (c && !c->ended && !c->isVirtual)
            ++n;
    return n;
}
} // namespace detail

#define AK_SYSTEM()                                           \
    SystemImpl* self = static_cast<SystemImpl*>(this);        \
    std::lock_guard<std::recursive_mutex> guard_(self->lock); \
    if (!self->alive)                                         \
        return kErrInvalidHandle;

// =============================================================================================
// [SECTION] settings
Result System_Create(System** system)
{
    if (Result injected = detail::InjectedFailure("System_Create"))
        return injected;
    if (!system)
        return kErrInvalidParam;
    SystemImpl* s = new SystemImpl();
    ++g_Systems;
    s->reverbProps =
        ReverbProperties{-10000, -10000, -10000, 1.0f, 1.0f, -10000, 0.02f, -10000, 0.04f, 100, 100, 5000, 0, 250};
    *system = s;
    return kOK;
}

Result System::setOutput(OutputType output)
{
    if (Result injected = InjectedFailure("System::setOutput"))
        return injected;
    AK_SYSTEM();
    if (self->initialized)
        return kErrInitialized;
    if (output < kOutputAutoDetect || output > kOutputSDL || output == kOutputUnknown)
        return kErrInvalidParam;
    self->outputType = output;
    return kOK;
}

Result System::getOutput(OutputType* output)
{
    AK_SYSTEM();
    if (!output)
        return kErrInvalidParam;
    *output = self->outputType;
    return kOK;
}

Result System::getNumDrivers(int* numdrivers)
{
    if (Result injected = InjectedFailure("System::getNumDrivers"))
        return injected;
    AK_SYSTEM();
    if (!numdrivers)
        return kErrInvalidParam;
    *numdrivers = self->outputType == kOutputNoSound ? 0 : OutputBackend::DriverCount(GetOutputConfig());
    return kOK;
}

Result System::getDriverInfo(int id, char* name, int namelen, GUID* guid)
{
    AK_SYSTEM();
    OutputConfig config = GetOutputConfig();
    if (id < 0 || id >= OutputBackend::DriverCount(config))
        return kErrInvalidParam;
    std::string n = OutputBackend::DriverName(config, id);
    if (name && namelen > 0)
    {
        std::strncpy(name, n.c_str(), static_cast<size_t>(namelen));
        name[namelen - 1] = '\0';
    }
    if (guid)
        *guid = OutputBackend::GuidFromName(n);
    return kOK;
}

Result System::getDriverCaps(int id, unsigned* caps, int* controlpaneloutputrate, SpeakerMode* controlpanelspeakermode)
{
    if (Result injected = InjectedFailure("System::getDriverCaps"))
        return injected;
    AK_SYSTEM();
    OutputConfig config = GetOutputConfig();
    int n = OutputBackend::DriverCount(config);
    if (id < 0 || (n > 0 && id >= n))
        return kErrInvalidParam;
    if (caps)
        *caps = kCapsSoftwareMixer | kCapsOutputFormatPCM16 | kCapsOutputFormatPCMFloat;
    if (controlpaneloutputrate)
        *controlpaneloutputrate = self->sampleRate;
    if (controlpanelspeakermode)
        *controlpanelspeakermode = kSpeakerModeStereo;
    return kOK;
}

Result System::setDriver(int driver)
{
    SystemImpl* self = static_cast<SystemImpl*>(this);
    std::unique_lock<std::recursive_mutex> guard(self->lock);
    if (!self->alive)
        return kErrInvalidHandle;
    int n = OutputBackend::DriverCount(GetOutputConfig());
    if (driver < 0 || (driver > 0 && driver >= n))
        return kErrInvalidParam;
    if (!self->initialized || driver == self->driver)
    {
        self->driver = driver;
        return kOK;
    }
    // A running system moves to the new device: the mixer stops between blocks (it needs the
    // kit lock to finish one), the devices change, the mixer goes on where it was.
    Result error = kOK;
    auto device =
        OutputBackend::Open(GetOutputConfig(), self->outputType, driver, self->sampleRate, self->bufferLength, &error);
    if (!device)
        return kErrOutputInit;
    guard.unlock();
    {
        std::lock_guard<std::mutex> pace(self->paceLock);
        self->mixerRunning = false;
    }
    self->paceWake.notify_all();
    if (self->mixer.joinable())
        self->mixer.join();
    guard.lock();
    std::unique_ptr<OutputBackend> old;
    {
        std::lock_guard<std::mutex> pace(self->paceLock);
        old = std::move(self->output);
        self->output = std::move(device);
        if (self->lockstep)
            self->output->setMixToClock([self] { self->mixToClock(); });
        SetCurrentDevice(self->output.get());
        self->mixerRunning = true;
    }
    if (old)
        old->close();
    self->driver = driver;
    self->mixer = std::thread([self] { self->mixerLoop(); });
    return kOK;
}

Result System::getDriver(int* driver)
{
    if (Result injected = InjectedFailure("System::getDriver"))
        return injected;
    AK_SYSTEM();
    if (!driver)
        return kErrInvalidParam;
    *driver = self->driver;
    return kOK;
}

Result System::setSoftwareChannels(int numsoftwarechannels)
{
    if (Result injected = InjectedFailure("System::setSoftwareChannels"))
        return injected;
    AK_SYSTEM();
    if (self->initialized)
        return kErrInitialized;
    if (numsoftwarechannels < 0 || numsoftwarechannels > 4095)
        return kErrInvalidParam;
    self->softwareChannels = numsoftwarechannels;
    return kOK;
}

Result System::getSoftwareChannels(int* numsoftwarechannels)
{
    AK_SYSTEM();
    if (!numsoftwarechannels)
        return kErrInvalidParam;
    *numsoftwarechannels = self->softwareChannels;
    return kOK;
}

Result System::setSoftwareFormat(int samplerate, SoundFormat format, int numoutputchannels, int maxinputchannels,
                                 ResampleMethod resamplemethod)
{
    if (Result injected = InjectedFailure("System::setSoftwareFormat"))
        return injected;
    AK_SYSTEM();
    if (self->initialized)
        return kErrInitialized;
    if (samplerate < 8000 || samplerate > 96000)
        return kErrInvalidParam;
    if (numoutputchannels < 0 || numoutputchannels > 8 || maxinputchannels < 0 || maxinputchannels > 16)
        return kErrInvalidParam;
    self->sampleRate = samplerate;
    self->format = format == kFormatNone ? kFormatPCMFloat : format;
    self->maxInputChannels = maxinputchannels;
    self->resample = resamplemethod;
    return kOK;
}

Result System::getSoftwareFormat(int* samplerate, SoundFormat* format, int* numoutputchannels, int* maxinputchannels,
                                 ResampleMethod* resamplemethod, int* bits)
{
    if (Result injected = InjectedFailure("System::getSoftwareFormat"))
        return injected;
    AK_SYSTEM();
    if (samplerate)
        *samplerate = self->sampleRate;
    if (format)
        *format = self->format;
    if (numoutputchannels)
        *numoutputchannels = 2;
    if (maxinputchannels)
        *maxinputchannels = self->maxInputChannels;
    if (resamplemethod)
        *resamplemethod = self->resample;
    if (bits)
        *bits = 32;
    return kOK;
}

Result System::setDSPBufferSize(unsigned bufferlength, int numbuffers)
{
    if (Result injected = InjectedFailure("System::setDSPBufferSize"))
        return injected;
    AK_SYSTEM();
    if (self->initialized)
        return kErrInitialized;
    if (bufferlength < 64 || bufferlength > 8192 || numbuffers < 2 || numbuffers > 16)
        return kErrInvalidParam;
    self->bufferLength = bufferlength;
    self->numBuffers = numbuffers;
    return kOK;
}

Result System::getDSPBufferSize(unsigned* bufferlength, int* numbuffers)
{
    if (Result injected = InjectedFailure("System::getDSPBufferSize"))
        return injected;
    AK_SYSTEM();
    if (bufferlength)
        *bufferlength = self->bufferLength;
    if (numbuffers)
        *numbuffers = self->numBuffers;
    return kOK;
}

Result System::setFileSystem(FileOpenCallback useropen, FileCloseCallback userclose, FileReadCallback userread,
                             FileSeekCallback userseek, FileAsyncReadCallback userasyncread, FileAsyncCancelCallback,
                             int)
{
    AK_SYSTEM();
    if (userasyncread)
        return kErrUnsupported;
    if ((useropen || userclose || userread || userseek) && !(useropen && userclose && userread && userseek))
        return kErrInvalidParam;
    self->fileOpen = useropen;
    self->fileClose = userclose;
    self->fileRead = userread;
    self->fileSeek = userseek;
    return kOK;
}

Result System::setSpeakerMode(SpeakerMode speakermode)
{
    if (Result injected = InjectedFailure("System::setSpeakerMode"))
        return injected;
    AK_SYSTEM();
    if (self->initialized)
        return kErrInitialized;
    if (speakermode < kSpeakerModeRaw || speakermode > kSpeakerModeSRS5_1)
        return kErrInvalidParam;
    // Every mode mixes to stereo here; the mode is kept for those who ask.
    self->speakerMode = speakermode;
    return kOK;
}

Result System::getSpeakerMode(SpeakerMode* speakermode)
{
    AK_SYSTEM();
    if (!speakermode)
        return kErrInvalidParam;
    *speakermode = self->speakerMode;
    return kOK;
}

Result System::setCallback(SystemCallback callback)
{
    if (Result injected = InjectedFailure("System::setCallback"))
        return injected;
    AK_SYSTEM();
    self->systemCallback = callback;
    return kOK;
}

Result System::set3DRolloffCallback(Rolloff3DCallback callback)
{
    AK_SYSTEM();
    self->rolloffCallback = callback;
    return kOK;
}

Result System::setStreamBufferSize(unsigned filebuffersize, TimeUnit filebuffersizetype)
{
    if (Result injected = InjectedFailure("System::setStreamBufferSize"))
        return injected;
    AK_SYSTEM();
    if (filebuffersize == 0 || (filebuffersizetype != kTimeUnitMS && filebuffersizetype != kTimeUnitPCM &&
                                filebuffersizetype != kTimeUnitPCMBytes && filebuffersizetype != kTimeUnitRawBytes))
        return kErrInvalidParam;
    self->streamBufferSize = filebuffersize;
    self->streamBufferUnit = filebuffersizetype;
    return kOK;
}

Result System::getStreamBufferSize(unsigned* filebuffersize, TimeUnit* filebuffersizetype)
{
    AK_SYSTEM();
    if (filebuffersize)
        *filebuffersize = self->streamBufferSize;
    if (filebuffersizetype)
        *filebuffersizetype = self->streamBufferUnit;
    return kOK;
}

Result System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    AK_SYSTEM();
    if (!IsFinite(dopplerscale) || !IsFinite(distancefactor) || !IsFinite(rolloffscale))
        return kErrInvalidFloat;
    if (dopplerscale < 0 || distancefactor <= 0 || rolloffscale < 0)
        return kErrInvalidParam;
    self->dopplerScale = dopplerscale;
    self->distanceFactor = distancefactor;
    self->rolloffScale = rolloffscale;
    return kOK;
}

Result System::get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale)
{
    AK_SYSTEM();
    if (dopplerscale)
        *dopplerscale = self->dopplerScale;
    if (distancefactor)
        *distancefactor = self->distanceFactor;
    if (rolloffscale)
        *rolloffscale = self->rolloffScale;
    return kOK;
}

Result System::set3DNumListeners(int numlisteners)
{
    AK_SYSTEM();
    // One listener: the ears of the scene.
    return numlisteners == 1 ? kOK : kErrInvalidParam;
}

Result System::get3DNumListeners(int* numlisteners)
{
    AK_SYSTEM();
    if (!numlisteners)
        return kErrInvalidParam;
    *numlisteners = 1;
    return kOK;
}

Result System::set3DListenerAttributes(int listener, const Vector* pos, const Vector* vel, const Vector* forward,
                                       const Vector* up)
{
    AK_SYSTEM();
    if (listener != 0)
        return kErrInvalidParam;
    if ((pos && !IsFinite(*pos)) || (vel && !IsFinite(*vel)) || (forward && !IsFinite(*forward)) ||
        (up && !IsFinite(*up)))
        return kErrInvalidFloat;
    if (pos)
        self->listenerPos = *pos;
    if (vel)
        self->listenerVel = *vel;
    if (forward)
        self->listenerForward = *forward;
    if (up)
        self->listenerUp = *up;
    return kOK;
}

Result System::get3DListenerAttributes(int listener, Vector* pos, Vector* vel, Vector* forward, Vector* up)
{
    AK_SYSTEM();
    if (listener != 0)
        return kErrInvalidParam;
    if (pos)
        *pos = self->listenerPos;
    if (vel)
        *vel = self->listenerVel;
    if (forward)
        *forward = self->listenerForward;
    if (up)
        *up = self->listenerUp;
    return kOK;
}

Result System::setReverbProperties(const ReverbProperties* prop)
{
    AK_SYSTEM();
    if (!prop)
        return kErrInvalidParam;
    const float* v = &prop->DryLevel;
    for (int i = 0; i < kReverbParamCount; ++i)
        if (!IsFinite(v[i]))
            return kErrInvalidFloat;
    self->reverbProps = *prop;
    if (self->reverbUnit)
        for (int i = 0; i < kReverbParamCount; ++i)
            self->reverbUnit->setParameter(i, v[i]);
    return kOK;
}

Result System::getReverbProperties(ReverbProperties* prop)
{
    AK_SYSTEM();
    if (!prop)
        return kErrInvalidParam;
    *prop = self->reverbProps;
    return kOK;
}

Result System::getVersion(unsigned* version)
{
    AK_SYSTEM();
    if (!version)
        return kErrInvalidParam;
    *version = kVersion;
    return kOK;
}

Result System::getChannelsPlaying(int* channels)
{
    AK_SYSTEM();
    if (!channels)
        return kErrInvalidParam;
    int n = 0;
    for (ChannelImpl* c : self->slots)
        if (c && !c->ended)
            ++n;
    *channels = n;
    return kOK;
}

Result System::getDSPClock(unsigned* hi, unsigned* lo)
{
    AK_SYSTEM();
    if (hi)
        *hi = static_cast<unsigned>(self->dspClock >> 32);
    if (lo)
        *lo = static_cast<unsigned>(self->dspClock);
    return kOK;
}

Result System::getMasterChannelGroup(ChannelGroup** channelgroup)
{
    if (Result injected = InjectedFailure("System::getMasterChannelGroup"))
        return injected;
    AK_SYSTEM();
    if (!channelgroup)
        return kErrInvalidParam;
    if (!self->initialized)
        return kErrUninitialized;
    *channelgroup = self->master;
    return kOK;
}

Result System::setUserData(void* userdata)
{
    AK_SYSTEM();
    self->userData = userdata;
    return kOK;
}

Result System::getUserData(void** userdata)
{
    AK_SYSTEM();
    if (!userdata)
        return kErrInvalidParam;
    *userdata = self->userData;
    return kOK;
}

Result System::getExtraDriverData(void** extradriverdata)
{
    AK_SYSTEM();
    if (!extradriverdata)
        return kErrInvalidParam;
    *extradriverdata = self->extraDriverData;
    return kOK;
}

Result System::getChannel(int channelid, Channel** channel)
{
    AK_SYSTEM();
    if (!channel || channelid < 0 || channelid >= static_cast<int>(self->slots.size()))
        return kErrInvalidParam;
    *channel = self->slots[channelid];
    return *channel ? kOK : kErrInvalidHandle;
}

// =============================================================================================
// [SECTION] init and close
Result System::init(int maxchannels, unsigned, void* extradriverdata)
{
    if (Result injected = InjectedFailure("System::init"))
        return injected;
    SystemImpl* self = static_cast<SystemImpl*>(this);
    {
        std::lock_guard<std::recursive_mutex> guard(self->lock);
        if (!self->alive)
            return kErrInvalidHandle;
        if (self->initialized)
            return kErrInitialized;
        if (maxchannels < 1 || maxchannels > 4095)
            return kErrInvalidParam;
        if (OutputDevice::Current())
            return kErrOutputAllocated; // one device per process
        OutputConfig config = GetOutputConfig();
        Result error = kOK;
        self->output =
            OutputBackend::Open(config, self->outputType, self->driver, self->sampleRate, self->bufferLength, &error);
        if (!self->output)
            return error;
        if (!self->mixBuffer.reset(self->bufferLength * 2, kMemoryDSPBuffer))
        {
            self->output.reset();
            return kErrMemory;
        }
        self->extraDriverData = extradriverdata;
        self->maxChannels = maxchannels;
        self->slots.assign(static_cast<size_t>(maxchannels), nullptr);

        // The graph: the output unit pulls the master group and the global reverb.
        self->root = NewUnit(self, "Output");
        self->root->isRoot = true;
        GroupImpl* master = new GroupImpl();
        master->sys = self;
        master->name = "master";
        master->fader = NewUnit(self, "ChannelGroup");
        master->fader->faderOf = master;
        master->head = master->fader;
        self->allGroups.push_back(master);
        self->master = master;
        Connect(self->root, master->fader, 1.0f);
        DSP* reverb = nullptr;
        self->initialized = true; // createDSPByType below needs it
        if (self->createDSPByType(kDSPTypeSFXReverb, &reverb) != kOK)
        {
            self->initialized = false;
            return kErrMemory;
        }
        self->reverbUnit = static_cast<DSPImpl*>(reverb);
        self->reverbUnit->desc.name[0] = '\0';
        std::strncpy(self->reverbUnit->desc.name, "SFX Reverb", sizeof self->reverbUnit->desc.name - 1);
        const float* props = &self->reverbProps.DryLevel;
        for (int i = 0; i < kReverbParamCount; ++i)
            self->reverbUnit->params[static_cast<size_t>(i)] = props[i];
        Connect(self->root, self->reverbUnit, 1.0f);

        self->dspClock = 0;
        self->blockIndex = 0;
        self->mixedFrames = 0;
        self->targetFrames = 0;
        self->flushTail = false;
        self->lockstep = config.pacing == Pacing::Lockstep && static_cast<bool>(config.clockTicks);
        self->lockstepOriginTicks = self->lockstep ? config.clockTicks() : 0;
        self->lockstepClock = self->lockstep ? config.clockTicks : std::function<int64_t()>();
        self->lockstepTicksPerSecond = config.ticksPerSecond > 0 ? config.ticksPerSecond : 1;
        if (self->lockstep && self->output)
            self->output->setMixToClock([self] { self->mixToClock(); });
        SetCurrentDevice(self->output.get());
        self->lastDeviceNames.clear();
        self->lastDevicePoll = 0;
        for (int i = 0, n = OutputBackend::DriverCount(config); i < n; ++i)
            self->lastDeviceNames.push_back(OutputBackend::DriverName(config, i));
        self->startWorkers();
        self->mixerRunning = true;
    }
    self->mixer = std::thread([self] { self->mixerLoop(); });
    return kOK;
}

Result System::close()
{
    SystemImpl* self = static_cast<SystemImpl*>(this);
    {
        std::lock_guard<std::recursive_mutex> guard(self->lock);
        if (!self->alive)
            return kErrInvalidHandle;
        if (!self->initialized)
            return kOK;
    }
    if (self->lockstep)
    {
        // The clock's last passed frames, a part block included, so the file holds all of them.
        OutputConfig config = GetOutputConfig();
        std::unique_lock<std::mutex> pace(self->paceLock);
        if (config.clockTicks)
        {
            __int128 ticks = config.clockTicks() - self->lockstepOriginTicks;
            if (ticks > 0)
                self->targetFrames = static_cast<uint64_t>(ticks * self->sampleRate / config.ticksPerSecond);
        }
        self->flushTail = true;
        self->paceWake.notify_all();
        self->paceWake.wait(pace, [self] { return self->mixedFrames >= self->targetFrames; });
    }
    {
        std::lock_guard<std::mutex> pace(self->paceLock);
        self->mixerRunning = false;
    }
    self->paceWake.notify_all();
    if (self->mixer.joinable())
        self->mixer.join();
    self->stopWorkers();
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (self->output)
        self->output->close();
    SetCurrentDevice(nullptr);
    self->output.reset();
    self->releaseAll(false);
    self->lockstepClock = nullptr;
    self->initialized = false;
    return kOK;
}

Result System::release()
{
    SystemImpl* self = static_cast<SystemImpl*>(this);
    {
        std::lock_guard<std::recursive_mutex> guard(self->lock);
        if (!self->alive)
            return kErrInvalidHandle;
    }
    close();
    {
        std::lock_guard<std::recursive_mutex> guard(self->lock);
        self->releaseAll(true);
        for (SoundImpl* s : self->allSounds)
            delete s;
        self->allSounds.clear();
        self->alive = false;
    }
    --g_Systems;
    delete self;
    return kOK;
}

namespace detail
{
// Everything the graph holds goes; the shells go too, since no system is left to answer 36.
// At close everything the system made goes out of use and gives back its memory; the objects
// themselves stay, answering 36, until the system is released (destroy).
void SystemImpl::releaseAll(bool destroy)
{
    for (SoundImpl* s : allSounds)
        ReleaseSoundData(s), s->alive = false;
    for (DSPImpl* u : allUnits)
    {
        if (u->alive && u->desc.release)
            u->desc.release(&u->state);
        u->alive = false;
        u->inputs.clear();
        u->outputs.clear();
        u->effect.reset();
        u->out.reset(0, kMemoryDSPBuffer);
        u->in.reset(0, kMemoryDSPBuffer);
    }
    for (ConnectionImpl* c : allConnections)
        c->alive = false;
    for (GroupImpl* g : allGroups)
        g->alive = false, g->channels.clear(), g->children.clear();
    for (ChannelImpl* c : allChannels)
        c->alive = false, c->ended = true, c->own.reset();
    slots.clear();
    endedChannels.clear();
    for (ChannelImpl* c : tails)
        c->tail = false;
    tails.clear();
    deadChannels.clear();
    deadConnections.clear();
    root = nullptr;
    master = nullptr;
    reverbUnit = nullptr;
    if (!destroy)
        return;
    for (DSPImpl* u : allUnits)
        delete u;
    allUnits.clear();
    for (ConnectionImpl* c : allConnections)
        delete c;
    allConnections.clear();
    for (GroupImpl* g : allGroups)
        delete g;
    allGroups.clear();
    for (ChannelImpl* c : allChannels)
        delete c;
    allChannels.clear();
}

// =============================================================================================
// [SECTION] mixing
void SystemImpl::mixBlock(unsigned frames)
{
    float* out = Pull(root, frames);
    std::memcpy(mixBuffer.data(), out, frames * 2 * sizeof(float));
    // Channels whose voice was not pulled (under an inactive unit) still move on in time.
    for (ChannelImpl* c : slots)
        if (c && !c->ended && c->renderedBlock != blockIndex)
            AdvanceSilently(c, frames);
    for (ChannelImpl* c : slots)
        if (c && !c->ended && c->reachedEnd)
            EndChannel(c);
    // Stopped channels whose last frame lay in this block (or whose sound ended) go silent.
    for (size_t i = tails.size(); i-- > 0;)
        if (i < tails.size() && (tails[i]->tailUntil <= dspClock + frames || tails[i]->reachedEnd))
            SilenceTail(tails[i]);
    // Pause spans over by the end of the block are done with.
    for (ChannelImpl* c : slots)
        if (c && c->pauses.count > 0)
            c->pauses.forget(dspClock + frames);
    for (ChannelImpl* c : tails)
        if (c->pauses.count > 0)
            c->pauses.forget(dspClock + frames);
    for (GroupImpl* g : allGroups)
        if (g->alive && g->pauses.count > 0)
            g->pauses.forget(dspClock + frames);
    for (DSPImpl* u : allUnits)
    {
        if (u->inactive.count > 0)
            u->inactive.forget(dspClock + frames);
        if (!u->ghostInputs.empty() || !u->ghostOutputs.empty())
            ForgetGhosts(u, dspClock + frames);
    }
    dspClock += frames;
    ++blockIndex;
}

uint64_t SystemImpl::presentFrame() const
{
    if (!lockstep || !lockstepClock)
        return dspClock;
    __int128 ticks = lockstepClock() - lockstepOriginTicks;
    uint64_t frames = ticks > 0 ? static_cast<uint64_t>(ticks * sampleRate / lockstepTicksPerSecond) : 0;
    return std::max(frames, dspClock);
}

void SystemImpl::mixToClock()
{
    OutputConfig config = GetOutputConfig();
    if (!lockstep || !config.clockTicks || config.ticksPerSecond <= 0)
        return;
    __int128 ticks = config.clockTicks() - lockstepOriginTicks;
    uint64_t frames = ticks > 0 ? static_cast<uint64_t>(ticks * sampleRate / config.ticksPerSecond) : 0;
    uint64_t whole = frames - frames % bufferLength;
    bool discarded = false;
    {
        std::lock_guard<std::mutex> pace(paceLock);
        discarded = output && output->discardsMix();
    }
    if (discarded)
    {
        // A mix nobody hears is only kept for what its units count and measure, and the caller
        // waits for its blocks whoever mixes them: it mixes them itself, the same blocks in the
        // same order, without waking the mixer thread and waiting for it each frame. (A heard mix
        // stays on the mixer thread, where the script filters' blocks run.) Only while the mixer
        // thread has nothing left to do; the target is kept at what is mixed, so that it never
        // takes one of these blocks too.
        std::lock_guard<std::recursive_mutex> guard(lock);
        std::unique_lock<std::mutex> pace(paceLock);
        if (output && output->discardsMix() && mixerRunning && !flushTail && mixedFrames >= targetFrames)
        {
            const bool noUpdate = t_NoUpdate;
            t_NoUpdate = true; // a callback of the mix must not update the system, as on the mixer
            while (mixedFrames + bufferLength <= whole)
            {
                pace.unlock();
                mixBlock(bufferLength);
                pace.lock();
                if (output)
                    output->deliver(mixBuffer.data(), bufferLength);
                mixedFrames += bufferLength;
                targetFrames = mixedFrames;
            }
            t_NoUpdate = noUpdate;
            return;
        }
    }
    std::unique_lock<std::mutex> pace(paceLock);
    if (whole > targetFrames)
        targetFrames = whole;
    paceWake.notify_all();
    paceWake.wait(pace, [this] { return mixedFrames >= targetFrames; });
}

void SystemImpl::mixerLoop()
{
    pthread_setname_np(pthread_self(), "AudioMixer");
    t_NoUpdate = true;
    for (;;)
    {
        unsigned frames = bufferLength;
        if (lockstep)
        {
            std::unique_lock<std::mutex> pace(paceLock);
            paceWake.wait(pace, [&] { return !mixerRunning || mixedFrames < targetFrames; });
            if (mixedFrames >= targetFrames)
                return;
            uint64_t left = targetFrames - mixedFrames;
            // Whole blocks while updates run; the part block only at close.
            if (left < frames)
            {
                if (!flushTail)
                {
                    paceWake.wait(pace,
                                  [&] { return !mixerRunning || flushTail || targetFrames - mixedFrames >= frames; });
                    left = targetFrames - mixedFrames;
                    // Stopped between blocks (a device change): the part block waits for the next mixer.
                    if (left < frames && !flushTail)
                        return;
                }
                frames = static_cast<unsigned>(std::min<uint64_t>(left, frames));
                if (frames == 0)
                    return;
            }
        }
        else
        {
            if (!mixerRunning)
                return;
            OutputBackend* device = nullptr;
            {
                std::lock_guard<std::mutex> pace(paceLock);
                device = output.get();
            }
            if (device)
                device->waitForRoom(frames);
            if (!mixerRunning)
                return;
        }
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            mixBlock(frames);
            std::lock_guard<std::mutex> pace(paceLock);
            if (output)
                output->deliver(mixBuffer.data(), frames);
        }
        {
            std::lock_guard<std::mutex> pace(paceLock);
            mixedFrames += frames;
        }
        paceWake.notify_all();
    }
}

// =============================================================================================
// [SECTION] update
namespace
{
// The cone's gain for a listener at `rel` (listener minus source is -rel) from the source: the
// angle between the cone's orientation and the way to the listener against the two half angles.
float ConeGain(const ChannelImpl& c, const Vector& rel, float distance)
{
    if (c.coneInside >= 360 && c.coneOutside >= 360)
        return 1;
    const Vector& o = c.cone;
    float length = std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z);
    if (length < 1e-6f || distance < 1e-6f)
        return 1;
    float cosine = -(o.x * rel.x + o.y * rel.y + o.z * rel.z) / (length * distance);
    float angle = std::acos(Clampf(cosine, -1, 1)) * (180.0f / 3.14159265f);
    float inside = c.coneInside * 0.5f, outside = c.coneOutside * 0.5f;
    if (angle <= inside)
        return 1;
    if (angle >= outside)
        return c.coneOutsideVolume;
    return 1.0f + (c.coneOutsideVolume - 1.0f) * (angle - inside) / (outside - inside);
}
} // namespace

void SystemImpl::update3D()
{
    Vector f = listenerForward, u = listenerUp;
    auto len = [](const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); };
    float fl = len(f), ul = len(u);
    if (fl > 1e-6f)
        f = {f.x / fl, f.y / fl, f.z / fl};
    if (ul > 1e-6f)
        u = {u.x / ul, u.y / ul, u.z / ul};
    // Left-handed: x right, y up, z forward; right = up x forward.
    Vector right{u.y * f.z - u.z * f.y, u.z * f.x - u.x * f.z, u.x * f.y - u.y * f.x};
    const float speedOfSound = 340.0f * distanceFactor;
    for (ChannelImpl* c : slots)
    {
        if (!c || c->ended || !(c->mode & kMode3D))
            continue;
        Vector rel{c->pos.x - listenerPos.x, c->pos.y - listenerPos.y, c->pos.z - listenerPos.z};
        float distance = len(rel);
        if (distance > 1e-6f)
        {
            Vector dir{rel.x / distance, rel.y / distance, rel.z / distance};
            c->pan3D = Clampf(dir.x * right.x + dir.y * right.y + dir.z * right.z, -1, 1);
            // Doppler: listener speed towards the source over source speed away from it.
            float scale = dopplerScale * c->dopplerLevel;
            float towards = (listenerVel.x * dir.x + listenerVel.y * dir.y + listenerVel.z * dir.z) * scale;
            float away = (c->vel.x * dir.x + c->vel.y * dir.y + c->vel.z * dir.z) * scale;
            float ratio = (speedOfSound + towards) / std::max(1e-3f, speedOfSound + away);
            c->dopplerRatio = Clampf(ratio, 0.1f, 10.0f);
        }
        else
        {
            c->pan3D = 0;
            c->dopplerRatio = 1;
        }
        c->spreadWidth = Clampf(c->spread / 360.0f, 0, 1);
        float gain;
        if (rolloffCallback)
        {
            gain = rolloffCallback(c, distance);
            if (!std::isfinite(gain))
                gain = 1;
        }
        else
        {
            // Inverse roll-off: full up to the minimum distance, held beyond the maximum.
            float d = std::min(std::max(distance, c->minDistance), c->maxDistance);
            float attenuated = c->minDistance + rolloffScale * (d - c->minDistance);
            gain = attenuated > 0 ? c->minDistance / attenuated : 1;
        }
        c->distanceGain = Clampf(gain, 0, 1) * ConeGain(*c, rel, distance);
    }
}

void SystemImpl::chooseVoices()
{
    std::vector<ChannelImpl*> order;
    for (ChannelImpl* c : slots)
        if (c && !c->ended)
            order.push_back(c);
    auto audibility = [](ChannelImpl* c) {
        float a = c->mute ? 0.0f : c->volume * GroupVolume(c->group) * GroupAudibility(c->group);
        if (c->mode & kMode3D)
            a *= 1.0f + (c->distanceGain - 1.0f) * Clampf(c->panLevel, 0, 1);
        return a;
    };
    std::vector<float> aud;
    std::stable_sort(order.begin(), order.end(), [&](ChannelImpl* a, ChannelImpl* b) {
        if (a->priority != b->priority)
            return a->priority < b->priority;
        float x = audibility(a), y = audibility(b);
        if (x != y)
            return x > y;
        return a->serial < b->serial;
    });
    for (size_t i = 0; i < order.size(); ++i)
        order[i]->isVirtual = static_cast<int>(i) >= softwareChannels;
}

void SystemImpl::pollDevices()
{
    OutputConfig config = GetOutputConfig();
    // About twice a second of mixing.
    if (dspClock - lastDevicePoll < static_cast<uint64_t>(sampleRate / 2) && lastDevicePoll != 0)
        return;
    lastDevicePoll = dspClock == 0 ? 1 : dspClock;
    std::vector<std::string> names;
    for (int i = 0, n = OutputBackend::DriverCount(config); i < n; ++i)
        names.push_back(OutputBackend::DriverName(config, i));
    if (names != lastDeviceNames)
    {
        lastDeviceNames = names;
        if (systemCallback)
            systemCallback(this, kSystemCallbackDeviceListChanged, nullptr, nullptr);
        NotifyDeviceListChanged();
    }
}

void SystemImpl::deliverCallbacks()
{
    // Virtual changes first, then ends; a callback may call the kit, even release things.
    std::vector<ChannelImpl*> changed;
    for (ChannelImpl* c : slots)
        if (c && !c->ended && c->isVirtual != c->reportedVirtual)
        {
            c->reportedVirtual = c->isVirtual;
            changed.push_back(c);
        }
    for (ChannelImpl* c : changed)
        if (c->alive && c->callback)
            c->callback(c, kChannelCallbackVirtualVoice, reinterpret_cast<void*>(static_cast<intptr_t>(c->isVirtual)),
                        nullptr);
    std::vector<ChannelImpl*> ended;
    ended.swap(endedChannels);
    for (ChannelImpl* c : ended)
    {
        if (c->callback)
            c->callback(c, kChannelCallbackEnd, nullptr, nullptr);
        c->alive = false;
        c->diedAt = dspClock;
        deadChannels.push_back(c);
    }
}
} // namespace detail

Result System::update()
{
    SystemImpl* self = static_cast<SystemImpl*>(this);
    if (t_NoUpdate)
        return kErrUpdate;
    {
        std::lock_guard<std::recursive_mutex> guard(self->lock);
        if (!self->alive)
            return kErrInvalidHandle;
        if (!self->initialized)
            return kErrUninitialized;
    }
    if (self->lockstep)
        self->mixToClock();
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    self->update3D();
    self->chooseVoices();
    t_NoUpdate = true;
    self->deliverCallbacks();
    self->pollDevices();
    t_NoUpdate = false;
    return kOK;
}
} // namespace audiokit
