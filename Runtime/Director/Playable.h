#pragma once
// Playables: nodes of the Director's evaluation graph. A Playable has ordered weighted inputs
// and one output (port 0), so playables form trees; script code holds them through versioned
// PlayableHandles that turn invalid once the playable is destroyed.
//
//     Playable* mixer = new Playable(3);
//     Playables::ConnectInternal(clip, mixer, 0, -1);   // appends input 0 with weight 1
//     Playable::SetInputWeight(mixer, 0, 0.5f);
//     PlayableHandle handle = GetHandle(mixer);
//     Playables::InternalDestroy(mixer);                // queued; handle is stale from now on
//
// Connection records come from five size-class pools (4, 8, 16, 32 and 64 entries), refilled
// once a frame, so connecting during evaluation rarely allocates.

#include "Runtime/Core/Threads/AtomicNode.h"

#include <cstdint>
#include <vector>

class Playable;
class DirectorPlayer;
struct ScriptClass; // opaque: the scripting layer's class record
struct ScriptObject;

struct FrameData
{
    int32_t updateId = 0;
    double time = 0.0;
    double previousTime = 0.0;
    float timeScale = 1.0f;
};

enum PlayState : int32_t
{
    kPlayStatePaused = 0,
    kPlayStatePlaying = 1,
};

struct PlayableInput
{
    float weight;
    Playable* playable;
};

struct alignas(16) PlayableConnections
{
    AtomicNode link; // used while the record sits in its pool
    std::vector<PlayableInput> inputs;
    std::vector<Playable*> outputs;
    int32_t sizeClass = 0;
};

enum
{
    kPlayableConnectionClassCount = 5
};

// Capacity of a record of the size class: 4 << sizeClass entries in each array.
inline int32_t PlayableConnectionCapacity(int32_t sizeClass)
{
    return 4 << sizeClass;
}
// Takes a record of the class from its pool (a new one when the pool is empty), both arrays
// emptied.
PlayableConnections* AcquirePlayableConnections(int32_t sizeClass);
void ReleasePlayableConnections(PlayableConnections* record);
// Pool counters of a class, for the refill and for tests.
int32_t GetPlayableConnectionTotal(int32_t sizeClass);
int32_t GetPlayableConnectionInUse(int32_t sizeClass);
// Once a frame: every class with an empty pool and a positive total gets total new records,
// when a record was allocated since the last refill.
void RefillPlayableConnectionPools();
// Frees every pooled record (shut-down; records in use stay with their playables).
void FreePlayableConnectionPools();

struct alignas(16) PlayableHandleRecord
{
    AtomicNode link;
    uint32_t version = 10;
    Playable* playable = nullptr;
};

struct PlayableHandle
{
    PlayableHandleRecord* record = nullptr;
    int32_t version = 10;

    // The empty place: the null record at version 10.
    static PlayableHandle Null() { return {}; }
    static bool IsValid(const PlayableHandle& handle)
    {
        return handle.record != nullptr && handle.record->version == static_cast<uint32_t>(handle.version);
    }
    bool operator==(const PlayableHandle& other) const { return record == other.record && version == other.version; }
};

// Fills the handle-record pool with 128 records of version 11 (the manager's start-up).
void FillPlayableHandlePool();
void FreePlayableHandlePool();
// The playable's handle; its record is created on first use (from the pool, else a new record
// of version 10) and stays attached for good.
PlayableHandle GetHandle(Playable* playable);
// The playable of a valid handle, else null (also once the playable has been freed).
Playable* GetPlayable(const PlayableHandle& handle);

// What the Director needs from the scripting layer, installed by it at start-up. Every entry
// may be null (no scripting): playables then have no script side.
struct PlayableScriptHooks
{
    ScriptClass* (*getClass)(ScriptObject* object) = nullptr;
    ScriptClass* (*getBaseClass)(ScriptClass* klass) = nullptr;
    bool (*isGeneric)(ScriptClass* klass) = nullptr;
    bool (*isValueType)(ScriptClass* klass) = nullptr;
    // The method of that name declared by the class itself (not inherited), or null.
    void* (*findMethod)(ScriptClass* klass, const char* name, int32_t parameterCount) = nullptr;
    ScriptObject* (*createObject)(ScriptClass* klass) = nullptr;
    // Writes the handle into a new value-type object, or calls its "SetHandle" (null: none found).
    void (*setHandle)(ScriptObject* object, void* setHandleMethod, const PlayableHandle& handle) = nullptr;
    void (*runDefaultConstructor)(ScriptObject* object) = nullptr;
    uint32_t (*createStrongHandle)(ScriptObject* object) = nullptr;
    ScriptObject* (*getHandleTarget)(uint32_t gcHandle) = nullptr;
    void (*freeHandle)(uint32_t gcHandle) = nullptr;
    // The five callbacks. userData is the graph's user-data object (ProcessFrame only).
    void (*callFrame)(void* method, ScriptObject* object, const FrameData& frame, ScriptObject* userData) = nullptr;
    void (*callSetTime)(void* method, ScriptObject* object, float time) = nullptr;
    void (*callSetPlayState)(void* method, ScriptObject* object, int32_t state) = nullptr;
    void (*callDestroy)(void* method, ScriptObject* object) = nullptr;
    // The common script class of Playable (asked each time: the class cache is filled after the
    // hooks are installed and refilled when scripts reload).
    ScriptClass* (*playableClass)() = nullptr;
    // The animation module's script class of that name ("AnimationClipPlayable", ...), or null.
    ScriptClass* (*animationPlayableClass)(const char* name) = nullptr;
};

void SetPlayableScriptHooks(const PlayableScriptHooks& hooks);
const PlayableScriptHooks& GetPlayableScriptHooks();

enum PlayableCallback
{
    kPlayableCallbackPrepareFrame,
    kPlayableCallbackProcessFrame,
    kPlayableCallbackOnSetTime,
    kPlayableCallbackOnSetPlayState,
    kPlayableCallbackOnDestroy,
    kPlayableCallbackCount
};

struct PlayableScriptCallbacks
{
    struct Entry
    {
        void* method = nullptr;
        uint8_t flag = 0;
    };
    Entry entries[kPlayableCallbackCount];
};

// The callbacks index of a class (cached): -1 without any of the five, n > 0 for entry n - 1.
int16_t LookupPlayableCallbacks(ScriptClass* klass);
// The table entry of an index above 0.
const PlayableScriptCallbacks& GetPlayableCallbacks(int16_t index);
// Forgets every cached lookup (exit from play mode).
void ClearPlayableCallbackCache();

enum PlayableFlags : uint32_t
{
    kPlayableCannotChangeInputs = 1u << 0,
    kPlayableCannotSetWeights = 1u << 1,
    kPlayableCannotDestroy = 1u << 2,
};

class Playable
{
public:
    explicit Playable(int32_t kind);
    // A subclass with a script side: an existing object, else a new object of the class.
    Playable(ScriptClass* klass, int32_t kind, ScriptObject* existing = nullptr);
    virtual ~Playable();
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;

    virtual bool CanRunInJob() const { return m_CallbacksIndex == -1; }
    virtual void PrepareFrame(const FrameData& frame);
    virtual void SetDuration(double duration) { m_Duration = duration; }
    virtual double GetDuration() const { return m_Duration; }
    virtual void SetTime(double time);
    virtual double GetTime() const { return 0.0; }
    virtual void SetPlayState(int32_t state);
    virtual int32_t GetPlayState() const { return m_PlayState; }
    virtual void Notify(void* first, void* second);
    virtual void ProcessFrame(int32_t port, const FrameData& frame, DirectorPlayer* player);
    virtual ScriptClass* GetScriptClass() const;
    virtual bool IsOfType(ScriptClass* klass) const { return klass == GetScriptClass(); }
    virtual void Release();
    virtual bool SetInputConnection(Playable* input, int32_t index);
    virtual bool SetOutputConnection(Playable* output, int32_t port);

    int32_t GetInputCount() const { return static_cast<int32_t>(m_Connections->inputs.size()); }
    int32_t GetOutputCount() const { return static_cast<int32_t>(m_Connections->outputs.size()); }
    const PlayableInput& GetInputEntry(int32_t index) const { return m_Connections->inputs[index]; }
    Playable* GetInput(int32_t index) const { return m_Connections->inputs[index].playable; }
    Playable* GetOutput(int32_t port) const { return m_Connections->outputs[port]; }
    void ClearOutput(int32_t port) { m_Connections->outputs[port] = nullptr; }
    void ClearInput(int32_t index) { m_Connections->inputs[index].playable = nullptr; }
    int32_t GetConnectionClass() const { return m_Connections->sizeClass; }

    static void SetInputWeight(Playable* playable, int32_t index, float weight);
    // -1 when the index is out of range.
    static float GetInputWeight(Playable* playable, int32_t index);

    int32_t GetKind() const { return m_Kind; }
    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    int16_t GetCallbacksIndex() const { return m_CallbacksIndex; }
    ScriptObject* GetScriptObject() const { return m_ScriptObject; }
    bool IsDestructionRequested() const { return (m_StateBits & 1u) != 0; }
    void MarkDestructionRequested() { m_StateBits |= 1u; }
    PlayableHandleRecord*& HandleRecordSlot() { return m_HandleRecord; }

protected:
    // The method of a callback when the class has it, resolving the index first.
    void* FindCallback(PlayableCallback which);

private:
    void ResolveCallbacks();

    ScriptObject* m_ScriptObject = nullptr;
    PlayableConnections* m_Connections = nullptr;
    int32_t m_PlayState = kPlayStatePlaying;
    int32_t m_Kind = 0;
    PlayableHandleRecord* m_HandleRecord = nullptr;
    int16_t m_CallbacksIndex = 0;
    uint32_t m_GCHandle = 0;
    double m_Duration = 0.0;
    uint32_t m_Flags = 0;
    uint16_t m_StateBits = 0;
};

namespace Playables
{
// Connects source's output to target's input (-1 appends). A null source with -1 appends an
// empty input of weight 1. False on failure, with the source's output left empty.
bool ConnectInternal(Playable* source, Playable* target, int32_t sourceOutputPort, int32_t targetInputPort);
void DisconnectInternal(Playable* playable, int32_t inputIndex);
// Queues the playable and its input subtree for destruction at the next drain.
void InternalDestroy(Playable* playable);
// A new script object of the class bound to the playable, or null when it is not of that type.
ScriptObject* CastToInternal(Playable* playable, ScriptClass* klass);
// Releases and frees every queued playable; the manager calls it at each pass.
void DrainPendingDestructions();
int32_t PendingDestructionCount();
} // namespace Playables

// The user-data object of the graph the player plays (null without one).
ScriptObject* PlayableUserDataOf(DirectorPlayer* player);

namespace GenericMixerPlayable
{
PlayableHandle InternalCreate();
}
