#pragma once
// audiokit: the engine's software audio kit. A float mixer on its own "AudioMixer" thread pulls a
// graph of DSP units one block at a time; channel groups are chains of units ending in a fader,
// channels play sounds (decoded samples, streams, the kit's sample bank) or units, and an output
// device (null, WAV file, SDL) takes the mixed stereo blocks. Every call answers a result code
// (0 success, 1-95 the kit's errors, ErrorString gives their texts).
//
//     audiokit::SetOutputConfig(config);            // before init: where the mix goes, how it is paced
//     audiokit::System* system = nullptr;
//     audiokit::System_Create(&system);
//     system->init(512, audiokit::kInitNormal, nullptr);
//     audiokit::Sound* sound = nullptr;
//     system->createSound("shot.wav", audiokit::kModeSoftware | audiokit::kModeCreateSample, nullptr, &sound);
//     audiokit::Channel* channel = nullptr;
//     system->playSound(audiokit::kChannelFree, sound, true, &channel);
//     channel->setVolume(0.5f);
//     channel->setPaused(false);
//     system->update();                             // once a frame: 3D, voices, callbacks
//     sound->release();
//     system->release();
//
// Threads: every call may come from any thread (one kit lock per system). Graph changes take
// effect at the next block (in lockstep a unit's remove and setActive at the clock's present
// frame, inside the block); releasing a unit waits for its running callback. Channel callbacks,
// the roll-off callback and the system callback run inside System::update, on the caller's
// thread. DSP read callbacks run on the mixer thread (on the null device in lockstep pacing, on
// the thread whose System::update mixes the clock's blocks) and may call the kit.
//
// Objects stay addressable after release (and channels after they end): a call on them answers
// kErrInvalidHandle (36) until the system itself is released.

#include <cstdint>

namespace audiokit
{
// ---------------------------------------------------------------------------------------------
// Result codes
enum Result : int
{
    kOK = 0,
    kErrBadCommand = 1,
    kErrChannelAlloc = 2,
    kErrChannelStolen = 3,
    kErrDSPConnection = 5,
    kErrDSPFormat = 6,
    kErrDSPNotFound = 7,
    kErrDSPRunning = 8,
    kErrTooManyChannels = 10,
    kErrFileBad = 19,
    kErrFileCouldNotSeek = 20,
    kErrFileDiskEjected = 21,
    kErrFileEOF = 22,
    kErrFileNotFound = 23,
    kErrFormat = 25,
    kErrHTTP = 26,
    kErrInitialization = 29,
    kErrInitialized = 30,
    kErrInternal = 31,
    kErrInvalidAddress = 32,
    kErrInvalidFloat = 35,
    kErrInvalidHandle = 36,
    kErrInvalidParam = 37,
    kErrInvalidPosition = 38,
    kErrInvalidSpeaker = 39,
    kErrInvalidVector = 42,
    kErrMemory = 43,
    kErrNeeds3D = 46,
    kErrNotReady = 54,
    kErrOutputAllocated = 55,
    kErrOutputCreateBuffer = 56,
    kErrOutputDriverCall = 57,
    kErrOutputFormat = 59,
    kErrOutputInit = 60,
    kErrOutputNoDrivers = 63,
    kErrSubsoundAllocated = 76,
    kErrSubsounds = 79,
    kErrUnsupported = 80,
    kErrUninitialized = 81,
    kErrUpdate = 83,
    kErrVersion = 84,
    kErrEventFailed = 85,
    kErrMaxResult = 95,
};

// The kit's text for a result: its own text for 0 to 95, "Unknown error." for anything else.
const char* ErrorString(int result);

// ---------------------------------------------------------------------------------------------
// Values
enum : unsigned
{
    // Mode bits (createSound, Channel::setMode).
    kModeDefault = 0x0,
    kModeLoopOff = 0x1,
    kModeLoopNormal = 0x2,
    kModeLoopBidi = 0x4,
    kMode2D = 0x8,
    kMode3D = 0x10,
    kModeHardware = 0x20, // mixed in software like kModeSoftware: there is no mixing hardware
    kModeSoftware = 0x40,
    kModeCreateStream = 0x80,
    kModeCreateSample = 0x100,
    kModeCreateCompressedSample = 0x200,
    kModeOpenUser = 0x400,
    kModeOpenMemory = 0x800,
    kModeOpenRaw = 0x1000,
    kModeOpenOnly = 0x2000,
    kModeAccurateTime = 0x4000,
    kModeMpegSearch = 0x8000,
    kModeNonBlocking = 0x10000,
    kModeUnique = 0x20000,
    kModeIgnoreTags = 0x2000000,
};

enum TimeUnit : unsigned
{
    kTimeUnitMS = 1,
    kTimeUnitPCM = 2,
    kTimeUnitPCMBytes = 4,
    kTimeUnitRawBytes = 8,
};

enum DelayType : int
{
    kDelayDSPClockStart = 0,
    kDelayDSPClockEnd = 1,
    kDelayDSPClockPause = 2,
    kDelayTypeCount = 4,
};

enum SoundType : int
{
    kSoundTypeUnknown = 0,
    kSoundTypeFLAC = 6,
    kSoundTypeSampleBank = 8, // the kit's own container of sub-sounds (SampleBank.h)
    kSoundTypeIT = 10,
    kSoundTypeMOD = 12,
    kSoundTypeMPEG = 13,
    kSoundTypeOggVorbis = 14,
    kSoundTypeRaw = 16,
    kSoundTypeS3M = 17,
    kSoundTypeUser = 18,
    kSoundTypeWAV = 20,
    kSoundTypeXM = 21,
    kSoundTypeAIFF = 22,
};

enum SoundFormat : int
{
    kFormatNone = 0,
    kFormatPCM8 = 1,
    kFormatPCM16 = 2,
    kFormatPCM24 = 3,
    kFormatPCM32 = 4,
    kFormatPCMFloat = 5,
    kFormatIMAADPCM = 6,
    kFormatVorbis = 7,
    kFormatFLAC = 8,
    kFormatMPEG = 9,
};

enum OpenState : int
{
    kOpenStateReady = 0,
    kOpenStateLoading = 1,
    kOpenStateError = 2,
    kOpenStateConnecting = 3,
    kOpenStateBuffering = 4,
    kOpenStateSeeking = 5,
};

enum OutputType : int
{
    kOutputAutoDetect = 0,
    kOutputUnknown = 1,
    kOutputNoSound = 2,   // mixes and advances the DSP clock, discards the blocks
    kOutputWavWriter = 3, // the configured WAV file
    kOutputSDL = 4,       // SDL2 audio
};

enum SpeakerMode : int
{
    kSpeakerModeRaw = 0,
    kSpeakerModeMono = 1,
    kSpeakerModeStereo = 2,
    kSpeakerModeQuad = 3,
    kSpeakerModeSurround = 4,
    kSpeakerMode5Point1 = 5,
    kSpeakerMode7Point1 = 6,
    kSpeakerModeSRS5_1 = 7,
};

enum ResampleMethod : int
{
    kResampleNoInterp = 0,
    kResampleLinear = 1,
};

enum ChannelCallbackType : int
{
    kChannelCallbackEnd = 0,
    kChannelCallbackVirtualVoice = 1,
};

enum SystemCallbackType : int
{
    kSystemCallbackDeviceListChanged = 0,
    kSystemCallbackDeviceLost = 1,
    kSystemCallbackMemoryAllocationFailed = 2,
    kSystemCallbackThreadCreated = 3,
    // A unit was asked to take an input that would make the graph a loop; the connection is
    // refused. commanddata1 is the unit, commanddata2 the input it refused.
    kSystemCallbackBadDSPConnection = 7,
};

enum DSPType : int
{
    kDSPTypeUnknown = 0,
    kDSPTypeMixer = 1,
    kDSPTypeOscillator = 2,
    kDSPTypeLowPass = 3, // 0 cutoff (Hz, 10-22000), 1 resonance (1-10)
    kDSPTypeITLowPass = 4,
    kDSPTypeHighPass = 5, // 0 cutoff (Hz, 10-22000), 1 resonance (1-10)
    kDSPTypeEcho = 6,     // 0 delay (ms, 10-5000), 1 decay ratio (0-1), 2 max channels, 3 dry mix, 4 wet mix (0-1)
    kDSPTypeFlange = 7,
    kDSPTypeDistortion = 8, // 0 level (0-1)
    kDSPTypeNormalize = 9,
    kDSPTypeParamEQ = 10,
    kDSPTypePitchShift = 11,
    kDSPTypeChorus =
        12, // 0 dry, 1-3 wet taps (0-1), 4 delay (ms, 0.1-100), 5 rate (Hz, 0-20), 6 depth (0-1), 7 feedback (0-1)
    kDSPTypeReverb = 13,
    kDSPTypeVSTPlugin = 14,
    kDSPTypeWinampPlugin = 15,
    kDSPTypeITEcho = 16,
    kDSPTypeSFXReverb = 17, // 14 parameters, below
    kDSPTypeCount = 18,
};

// SFX reverb parameter indices (millibels, seconds, ratios, percent, Hz).
enum SFXReverbParam : int
{
    kReverbDryLevel = 0,         // mB, -10000..0
    kReverbRoom = 1,             // mB, -10000..0
    kReverbRoomHF = 2,           // mB, -10000..0
    kReverbDecayTime = 3,        // s, 0.1..20
    kReverbDecayHFRatio = 4,     // 0.1..2
    kReverbReflectionsLevel = 5, // mB, -10000..1000
    kReverbReflectionsDelay = 6, // s, 0..0.3
    kReverbReverbLevel = 7,      // mB, -10000..2000
    kReverbReverbDelay = 8,      // s, 0..0.1
    kReverbDiffusion = 9,        // %, 0..100
    kReverbDensity = 10,         // %, 0..100
    kReverbHFReference = 11,     // Hz, 20..20000
    kReverbRoomLF = 12,          // mB, -10000..0
    kReverbLFReference = 13,     // Hz, 20..10000
    kReverbParamCount = 14,
};

enum : int
{
    kChannelFree = -1,  // playSound/playDSP: any free channel
    kChannelReuse = -2, // playSound/playDSP: the channel passed in
};

enum : unsigned
{
    kInitNormal = 0,
};

// Debug output levels (Debug_SetLevel): the kit logs nothing unless asked to.
enum : unsigned
{
    kDebugLevelNone = 0,
    kDebugLevelLog = 0x1,
    kDebugLevelError = 0x2,
    kDebugLevelWarning = 0x4,
    kDebugTypeMemory = 0x100,
    kDebugTypeThread = 0x200,
    kDebugTypeFile = 0x400,
    kDebugTypeNet = 0x800,
    kDebugTypeEvent = 0x1000,
    kDebugDisplayTimestamps = 0x1000000,
    kDebugDisplayLineNumbers = 0x2000000,
    kDebugDisplayCompress = 0x4000000,
    kDebugDisplayThread = 0x8000000,
    kDebugAll = 0xffffffff,
};

// Driver capability bits (getDriverCaps).
enum : unsigned
{
    kCapsNone = 0,
    kCapsOutputMultichannel = 0x2,
    kCapsOutputFormatPCM16 = 0x4,
    kCapsOutputFormatPCMFloat = 0x20,
    kCapsSoftwareMixer = 0x10000, // every mix is ours
};

// Memory types the kit passes to the memory hooks.
enum MemoryType : unsigned
{
    kMemoryNormal = 1,       // objects and small records
    kMemoryStreamFile = 2,   // stream file buffers
    kMemoryStreamDecode = 3, // stream decode buffers
    kMemorySampleData = 4,   // decoded and compressed sample data
    kMemoryDSPBuffer = 5,    // mixing and effect buffers
    kMemoryPlugin = 6,       // unit state of effects
    kMemoryScratch = 7,      // temporary decode and parse buffers
    kMemoryPersistent = 8,   // records that live as long as the system
    kMemoryAll = 0xffffffff,
};

// ---------------------------------------------------------------------------------------------
// Records
struct Vector
{
    float x, y, z;
};

struct GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

// A channel's send to the global reverb ("SFX Reverb"): Direct and Room in millibels
// (-10000 silent .. 1000), the room level being the send.
struct ReverbChannelProperties
{
    int Direct;
    int Room;
    unsigned Flags;
    class DSP* ConnectionPoint; // unused: every channel sends to the one global reverb
};

struct ReverbProperties
{
    float DryLevel, Room, RoomHF, DecayTime, DecayHFRatio, ReflectionsLevel, ReflectionsDelay, ReverbLevel, ReverbDelay,
        Diffusion, Density, HFReference, RoomLF, LFReference;
};

class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class DSPConnection;

// File hooks: the kit opens, reads and seeks every file through them (System::setFileSystem, or
// CreateSoundExInfo's own). `name` is whatever was passed to createSound.
using FileOpenCallback = Result (*)(const char* name, int unicode, unsigned* filesize, void** handle, void** userdata);
using FileCloseCallback = Result (*)(void* handle, void* userdata);
using FileReadCallback = Result (*)(void* handle, void* buffer, unsigned sizebytes, unsigned* bytesread,
                                    void* userdata);
using FileSeekCallback = Result (*)(void* handle, unsigned pos, void* userdata);
using FileAsyncReadCallback = Result (*)(void* info, void* userdata);
using FileAsyncCancelCallback = Result (*)(void* handle, void* userdata);

using MemoryAllocCallback = void* (*)(unsigned size, MemoryType type);
using MemoryReallocCallback = void* (*)(void* ptr, unsigned size, MemoryType type);
using MemoryFreeCallback = void (*)(void* ptr, MemoryType type);

using SystemCallback = Result (*)(System* system, SystemCallbackType type, void* commanddata1, void* commanddata2);
using ChannelCallback = Result (*)(Channel* channel, ChannelCallbackType type, void* commanddata1, void* commanddata2);
// Distance gain of a 3D channel (0..1), asked for in System::update.
using Rolloff3DCallback = float (*)(Channel* channel, float distance);
using SoundNonBlockCallback = Result (*)(Sound* sound, Result result);

struct CreateSoundExInfo
{
    int cbsize;                   // sizeof(CreateSoundExInfo) or the caller's smaller record
    unsigned length;              // bytes of the file to read from fileoffset (0: to the end)
    unsigned fileoffset;          // where the sound starts in the file
    int numchannels;              // raw data: channels
    int defaultfrequency;         // raw data: frames per second
    SoundFormat format;           // raw data: sample format
    unsigned decodebuffersize;    // streams: frames decoded ahead
    int initialsubsound;          // banks: the sub-sound a stream starts with
    int numsubsounds;             // unused for files
    SoundType suggestedsoundtype; // tried first; 0 guesses from the bytes
    FileOpenCallback useropen;
    FileCloseCallback userclose;
    FileReadCallback userread;
    FileSeekCallback userseek;
    void* userdata; // the sound's user data from creation
    SoundNonBlockCallback nonblockcallback;
};

struct DSPState;
using DSPCreateCallback = Result (*)(DSPState* state);
using DSPReleaseCallback = Result (*)(DSPState* state);
using DSPResetCallback = Result (*)(DSPState* state);
// Interleaved float blocks, length frames of inchannels in and outchannels out (the same here).
using DSPReadCallback = Result (*)(DSPState* state, float* inbuffer, float* outbuffer, unsigned length, int inchannels,
                                   int outchannels);
using DSPSetPositionCallback = Result (*)(DSPState* state, unsigned pos);
using DSPSetParamCallback = Result (*)(DSPState* state, int index, float value);
using DSPGetParamCallback = Result (*)(DSPState* state, int index, float* value, char* valuestr);

struct DSPParameterDesc
{
    float min;
    float max;
    float defaultval;
    char name[16];
    char label[16];
    const char* description;
};

struct DSPDescription
{
    char name[32];
    unsigned version;
    int channels; // 0: as the input
    DSPCreateCallback create;
    DSPReleaseCallback release;
    DSPResetCallback reset;
    DSPReadCallback read;
    DSPSetPositionCallback setposition;
    int numparameters;
    DSPParameterDesc* paramdesc;
    DSPSetParamCallback setparameter;
    DSPGetParamCallback getparameter;
    void* config;
    int configwidth;
    int configheight;
    void* userdata; // the unit's user data from creation
};

// What a unit's callbacks receive: the unit and a slot for their own state.
struct DSPState
{
    DSP* instance;
    void* plugindata;
};

// ---------------------------------------------------------------------------------------------
// Process-wide entry points
Result System_Create(System** system);
Result Memory_Initialize(void* poolmem, int poollen, MemoryAllocCallback useralloc, MemoryReallocCallback userrealloc,
                         MemoryFreeCallback userfree, MemoryType memtypeflags = kMemoryAll);
Result Memory_GetStats(int* currentalloced, int* maxalloced);
Result Debug_SetLevel(unsigned level);
Result Debug_GetLevel(unsigned* level);

// Failure injection for tests of the kit's callers: from now on the named call answers `result`
// without doing anything, until ClearInjectedFailures (or the same name with kOK). Names are the
// call as written, "System_Create", "Debug_GetLevel", "System::init", "ChannelGroup::addGroup";
// the start-up calls of a system (creation, output, driver, format, buffer, init, groups) take
// part. `afterCalls` lets that many calls through first; `times` failures are answered, then the
// call works again (below 0: fails until cleared).
void SetInjectedFailure(const char* call, Result result, int afterCalls = 0, int times = -1);
void ClearInjectedFailures();

constexpr unsigned kVersion = 0x00010000;

// ---------------------------------------------------------------------------------------------
// Classes. Only the kit creates them; pointers stay valid until the system is released.
class System
{
public:
    Result release();
    Result setOutput(OutputType output);
    Result getOutput(OutputType* output);
    Result getNumDrivers(int* numdrivers);
    Result getDriverInfo(int id, char* name, int namelen, GUID* guid);
    Result getDriverCaps(int id, unsigned* caps, int* controlpaneloutputrate, SpeakerMode* controlpanelspeakermode);
    Result setDriver(int driver);
    Result getDriver(int* driver);
    Result setSoftwareChannels(int numsoftwarechannels);
    Result getSoftwareChannels(int* numsoftwarechannels);
    Result setSoftwareFormat(int samplerate, SoundFormat format, int numoutputchannels, int maxinputchannels,
                             ResampleMethod resamplemethod);
    Result getSoftwareFormat(int* samplerate, SoundFormat* format, int* numoutputchannels, int* maxinputchannels,
                             ResampleMethod* resamplemethod, int* bits);
    Result setDSPBufferSize(unsigned bufferlength, int numbuffers);
    Result getDSPBufferSize(unsigned* bufferlength, int* numbuffers);
    Result setFileSystem(FileOpenCallback useropen, FileCloseCallback userclose, FileReadCallback userread,
                         FileSeekCallback userseek, FileAsyncReadCallback userasyncread,
                         FileAsyncCancelCallback userasynccancel, int blockalign);
    Result setSpeakerMode(SpeakerMode speakermode);
    Result getSpeakerMode(SpeakerMode* speakermode);
    Result setCallback(SystemCallback callback);
    Result set3DRolloffCallback(Rolloff3DCallback callback);
    Result setStreamBufferSize(unsigned filebuffersize, TimeUnit filebuffersizetype);
    Result getStreamBufferSize(unsigned* filebuffersize, TimeUnit* filebuffersizetype);
    Result init(int maxchannels, unsigned flags, void* extradriverdata);
    Result close();
    Result update();

    Result set3DSettings(float dopplerscale, float distancefactor, float rolloffscale);
    Result get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale);
    Result set3DNumListeners(int numlisteners);
    Result get3DNumListeners(int* numlisteners);
    Result set3DListenerAttributes(int listener, const Vector* pos, const Vector* vel, const Vector* forward,
                                   const Vector* up);
    Result get3DListenerAttributes(int listener, Vector* pos, Vector* vel, Vector* forward, Vector* up);
    Result setReverbProperties(const ReverbProperties* prop);
    Result getReverbProperties(ReverbProperties* prop);

    Result getVersion(unsigned* version);
    Result getChannelsPlaying(int* channels);
    Result getDSPClock(unsigned* hi, unsigned* lo);
    Result getMasterChannelGroup(ChannelGroup** channelgroup);

    Result createSound(const char* name_or_data, unsigned mode, CreateSoundExInfo* exinfo, Sound** sound);
    Result createStream(const char* name_or_data, unsigned mode, CreateSoundExInfo* exinfo, Sound** sound);
    Result createDSP(const DSPDescription* description, DSP** dsp);
    Result createDSPByType(DSPType type, DSP** dsp);
    Result createChannelGroup(const char* name, ChannelGroup** channelgroup);
    Result playSound(int channelid, Sound* sound, bool paused, Channel** channel);
    Result playDSP(int channelid, DSP* dsp, bool paused, Channel** channel);
    Result getChannel(int channelid, Channel** channel);

    Result setUserData(void* userdata);
    Result getUserData(void** userdata);
    // What init was given as its extra driver data (the caller keeps the memory alive).
    Result getExtraDriverData(void** extradriverdata);

protected:
    System() = default;
    ~System() = default;
};

class Sound
{
public:
    Result release();
    Result getSystemObject(System** system);
    Result getLength(unsigned* length, TimeUnit lengthtype);
    Result getDefaults(float* frequency, float* volume, float* pan, int* priority);
    Result setDefaults(float frequency, float volume, float pan, int priority);
    Result getFormat(SoundType* type, SoundFormat* format, int* channels, int* bits);
    Result getNumSubSounds(int* numsubsounds);
    Result getSubSound(int index, Sound** subsound);
    Result getName(char* name, int namelen);
    Result getOpenState(OpenState* openstate, unsigned* percentbuffered, bool* starving, bool* diskbusy);
    Result setMode(unsigned mode);
    Result getMode(unsigned* mode);
    Result setLoopPoints(unsigned loopstart, TimeUnit loopstarttype, unsigned loopend, TimeUnit loopendtype);
    Result getLoopPoints(unsigned* loopstart, TimeUnit loopstarttype, unsigned* loopend, TimeUnit loopendtype);
    Result setUserData(void* userdata);
    Result getUserData(void** userdata);

protected:
    Sound() = default;
    ~Sound() = default;
};

class ChannelGroup
{
public:
    Result release();
    Result getSystemObject(System** system);
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result setPitch(float pitch);
    Result getPitch(float* pitch);
    Result setMute(bool mute);
    Result getMute(bool* mute);
    Result setPaused(bool paused);
    Result getPaused(bool* paused);
    // Scales the audibility of its channels when voices are chosen (not the sound itself).
    Result setAudibilityFactor(float factor);
    Result getAudibilityFactor(float* factor);
    Result stop();
    Result addGroup(ChannelGroup* group);
    Result getNumGroups(int* numgroups);
    Result getGroup(int index, ChannelGroup** group);
    Result getParentGroup(ChannelGroup** group);
    // Inserts `dsp` at the head of the chain: it takes the old head as its input.
    Result addDSP(DSP* dsp, DSPConnection** connection);
    Result getDSPHead(DSP** dsp);
    Result getName(char* name, int namelen);
    Result getNumChannels(int* numchannels);
    Result getChannel(int index, Channel** channel);
    Result setUserData(void* userdata);
    Result getUserData(void** userdata);

protected:
    ChannelGroup() = default;
    ~ChannelGroup() = default;
};

class Channel
{
public:
    Result getSystemObject(System** system);
    Result stop();
    Result setPaused(bool paused);
    Result getPaused(bool* paused);
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result setFrequency(float frequency);
    Result getFrequency(float* frequency);
    Result setPan(float pan);
    Result getPan(float* pan);
    Result setMute(bool mute);
    Result getMute(bool* mute);
    Result setPriority(int priority);
    Result getPriority(int* priority);
    Result setDelay(DelayType delaytype, unsigned delayhi, unsigned delaylo);
    Result getDelay(DelayType delaytype, unsigned* delayhi, unsigned* delaylo);
    Result setReverbProperties(const ReverbChannelProperties* prop);
    Result getReverbProperties(ReverbChannelProperties* prop);
    Result setChannelGroup(ChannelGroup* channelgroup);
    Result getChannelGroup(ChannelGroup** channelgroup);
    Result setCallback(ChannelCallback callback);
    Result set3DAttributes(const Vector* pos, const Vector* vel);
    Result get3DAttributes(Vector* pos, Vector* vel);
    Result set3DMinMaxDistance(float mindistance, float maxdistance);
    Result get3DMinMaxDistance(float* mindistance, float* maxdistance);
    Result set3DConeOrientation(Vector* orientation);
    Result get3DConeOrientation(Vector* orientation);
    // A directional source: full volume within half the inside angle (degrees) of its cone
    // orientation, `outsidevolume` (0..1) beyond half the outside angle, linear in the angle
    // between. The defaults (360, 360, 1) sound the same in every direction.
    Result set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume);
    Result get3DConeSettings(float* insideconeangle, float* outsideconeangle, float* outsidevolume);
    Result set3DDopplerLevel(float level);
    Result get3DDopplerLevel(float* level);
    Result set3DPanLevel(float level);
    Result get3DPanLevel(float* level);
    Result set3DSpread(float angle);
    Result get3DSpread(float* angle);
    Result isPlaying(bool* isplaying);
    Result isVirtual(bool* isvirtual);
    Result getAudibility(float* audibility);
    Result getCurrentSound(Sound** sound);
    Result setPosition(unsigned position, TimeUnit postype);
    Result getPosition(unsigned* position, TimeUnit postype);
    Result setMode(unsigned mode);
    Result getMode(unsigned* mode);
    Result setLoopCount(int loopcount);
    Result getLoopCount(int* loopcount);
    Result setUserData(void* userdata);
    Result getUserData(void** userdata);
    Result getIndex(int* index);

protected:
    Channel() = default;
    ~Channel() = default;
};

class DSP
{
public:
    Result release();
    Result getSystemObject(System** system);
    Result addInput(DSP* target, DSPConnection** connection);
    Result disconnectFrom(DSP* target);
    Result disconnectAll(bool inputs, bool outputs);
    // Takes the unit out of its chain, joining what fed it to what it fed.
    Result remove();
    Result getNumInputs(int* numinputs);
    Result getNumOutputs(int* numoutputs);
    Result getInput(int index, DSP** input, DSPConnection** inputconnection);
    Result getOutput(int index, DSP** output, DSPConnection** outputconnection);
    Result setActive(bool active);
    Result getActive(bool* active);
    Result setBypass(bool bypass);
    Result getBypass(bool* bypass);
    Result reset();
    Result setParameter(int index, float value);
    Result getParameter(int index, float* value, char* valuestr, int valuestrlen);
    Result getNumParameters(int* numparams);
    Result getParameterInfo(int index, char* name, char* label, char* description, int descriptionlen, float* min,
                            float* max);
    Result getInfo(char* name, unsigned* version, int* channels, int* configwidth, int* configheight);
    Result getType(DSPType* type);
    Result setUserData(void* userdata);
    Result getUserData(void** userdata);

protected:
    DSP() = default;
    ~DSP() = default;
};

class DSPConnection
{
public:
    Result getInput(DSP** input);
    Result getOutput(DSP** output);
    Result setMix(float volume);
    Result getMix(float* volume);

protected:
    DSPConnection() = default;
    ~DSPConnection() = default;
};
} // namespace audiokit
