#include "Runtime/Director/Playable.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Threads/AtomicStack.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <new>

namespace
{
struct ConnectionPool
{
    AtomicStack stack;
    std::atomic<int32_t> total{0};
    std::atomic<int32_t> inUse{0};
    float refillFactor = 1.0f;
};

ConnectionPool g_Pools[kPlayableConnectionClassCount];
std::atomic<int32_t> g_AllocatedSinceRefill{0};

PlayableConnections* NewConnections(int32_t sizeClass)
{
    void* memory = LabeledMalloc(sizeof(PlayableConnections), 16, kMemDirector, 0, __FILE__, __LINE__);
    PlayableConnections* record = new (memory) PlayableConnections;
    AtomicNode::Create(&record->link);
    record->sizeClass = sizeClass;
    record->inputs.reserve(PlayableConnectionCapacity(sizeClass));
    record->outputs.reserve(PlayableConnectionCapacity(sizeClass));
    return record;
}

void DeleteConnections(PlayableConnections* record)
{
    record->~PlayableConnections();
    LabeledFree(record, kMemDirector);
}

// The link is the record's first member, so a popped node is the record itself.
PlayableConnections* FromNode(AtomicNode* node)
{
    return reinterpret_cast<PlayableConnections*>(node);
}

AtomicStack g_HandlePool;
AtomicStack g_PendingDestructions;
std::atomic<int32_t> g_PendingDestructionCount{0};

PlayableScriptHooks g_Hooks;

struct CallbackCache
{
    std::map<ScriptClass*, int16_t> byClass;
    std::vector<PlayableScriptCallbacks> table;
};
CallbackCache g_Callbacks;

const char* const kCallbackNames[kPlayableCallbackCount] = {"PrepareFrame", "ProcessFrame", "OnSetTime",
                                                            "OnSetPlayState", "OnDestroy"};
const int32_t kCallbackParameters[kPlayableCallbackCount] = {1, 2, 1, 1, 0};
} // namespace

PlayableConnections* AcquirePlayableConnections(int32_t sizeClass)
{
    ConnectionPool& pool = g_Pools[sizeClass];
    PlayableConnections* record;
    if (AtomicNode* node = pool.stack.Pop())
        record = FromNode(node);
    else
    {
        record = NewConnections(sizeClass);
        pool.total.fetch_add(1);
        int32_t expected = g_AllocatedSinceRefill.load();
        while (!g_AllocatedSinceRefill.compare_exchange_weak(expected, 1))
        {
        }
    }
    pool.inUse.fetch_add(1);
    record->inputs.clear();
    record->outputs.clear();
    return record;
}

void ReleasePlayableConnections(PlayableConnections* record)
{
    if (record == nullptr)
        return;
    ConnectionPool& pool = g_Pools[record->sizeClass];
    pool.inUse.fetch_sub(1);
    // A class-4 record may have grown in place: give it back its nominal room.
    if (record->inputs.capacity() > static_cast<size_t>(PlayableConnectionCapacity(record->sizeClass)))
    {
        std::vector<PlayableInput>().swap(record->inputs);
        std::vector<Playable*>().swap(record->outputs);
        record->inputs.reserve(PlayableConnectionCapacity(record->sizeClass));
        record->outputs.reserve(PlayableConnectionCapacity(record->sizeClass));
    }
    record->inputs.clear();
    record->outputs.clear();
    pool.stack.Push(&record->link);
}

int32_t GetPlayableConnectionTotal(int32_t sizeClass)
{
    return g_Pools[sizeClass].total.load();
}
int32_t GetPlayableConnectionInUse(int32_t sizeClass)
{
    return g_Pools[sizeClass].inUse.load();
}

void RefillPlayableConnectionPools()
{
    if (g_AllocatedSinceRefill.load() == 0)
        return;
    for (int32_t c = 0; c < kPlayableConnectionClassCount; ++c)
    {
        ConnectionPool& pool = g_Pools[c];
        const int32_t total = pool.total.load();
        if (!pool.stack.IsEmpty() || total <= 0)
            continue;
        const int32_t count = static_cast<int32_t>(static_cast<float>(total) * pool.refillFactor);
        for (int32_t i = 0; i < count; ++i)
            pool.stack.Push(&NewConnections(c)->link);
        pool.total.fetch_add(count);
    }
    g_AllocatedSinceRefill.store(0);
}

void FreePlayableConnectionPools()
{
    for (int32_t c = 0; c < kPlayableConnectionClassCount; ++c)
    {
        int32_t freed = 0;
        for (AtomicNode* node = g_Pools[c].stack.PopAll(); node != nullptr;)
        {
            AtomicNode* next = node->Next();
            DeleteConnections(FromNode(node));
            node = next;
            ++freed;
        }
        g_Pools[c].total.fetch_sub(freed);
    }
}

// Handle records ---------------------------------------------------------------------------

namespace
{
PlayableHandleRecord* NewHandleRecord(uint32_t version)
{
    void* memory = LabeledMalloc(sizeof(PlayableHandleRecord), 16, kMemDirector, 0, __FILE__, __LINE__);
    PlayableHandleRecord* record = new (memory) PlayableHandleRecord;
    AtomicNode::Create(&record->link);
    record->version = version;
    return record;
}
} // namespace

void FillPlayableHandlePool()
{
    for (int i = 0; i < 128; ++i)
        g_HandlePool.Push(&NewHandleRecord(11)->link);
}

void FreePlayableHandlePool()
{
    for (AtomicNode* node = g_HandlePool.PopAll(); node != nullptr;)
    {
        AtomicNode* next = node->Next();
        PlayableHandleRecord* record = reinterpret_cast<PlayableHandleRecord*>(node);
        record->~PlayableHandleRecord();
        LabeledFree(record, kMemDirector);
        node = next;
    }
}

PlayableHandle GetHandle(Playable* playable)
{
    if (playable == nullptr)
        return PlayableHandle::Null();
    PlayableHandleRecord*& slot = playable->HandleRecordSlot();
    if (slot == nullptr)
    {
        AtomicNode* node = g_HandlePool.Pop();
        slot = node != nullptr ? reinterpret_cast<PlayableHandleRecord*>(node) : NewHandleRecord(10);
        slot->playable = playable;
    }
    return {slot, static_cast<int32_t>(slot->version)};
}

Playable* GetPlayable(const PlayableHandle& handle)
{
    return PlayableHandle::IsValid(handle) ? handle.record->playable : nullptr;
}

// Script hooks and the callback lookup ------------------------------------------------------

void SetPlayableScriptHooks(const PlayableScriptHooks& hooks)
{
    g_Hooks = hooks;
}
const PlayableScriptHooks& GetPlayableScriptHooks()
{
    return g_Hooks;
}

int16_t LookupPlayableCallbacks(ScriptClass* klass)
{
    if (klass == nullptr || g_Hooks.getBaseClass == nullptr || g_Hooks.findMethod == nullptr)
        return -1;
    auto found = g_Callbacks.byClass.find(klass);
    if (found != g_Callbacks.byClass.end())
        return found->second;

    ScriptClass* top = klass;
    while (ScriptClass* base = g_Hooks.getBaseClass(top))
        top = base;
    // Generic instantiations share the callbacks of the class they were made from.
    ScriptClass* key = klass;
    while (key != top && g_Hooks.isGeneric != nullptr && g_Hooks.isGeneric(key))
        key = g_Hooks.getBaseClass(key);
    found = g_Callbacks.byClass.find(key);
    if (found != g_Callbacks.byClass.end())
    {
        g_Callbacks.byClass[klass] = found->second;
        return found->second;
    }

    PlayableScriptCallbacks callbacks;
    bool any = false;
    for (int i = 0; i < kPlayableCallbackCount; ++i)
        for (ScriptClass* c = key; c != nullptr && c != top; c = g_Hooks.getBaseClass(c))
            if (void* method = g_Hooks.findMethod(c, kCallbackNames[i], kCallbackParameters[i]))
            {
                callbacks.entries[i].method = method;
                any = true;
                break;
            }
    int16_t index = -1;
    if (any)
    {
        g_Callbacks.table.push_back(callbacks);
        index = static_cast<int16_t>(g_Callbacks.table.size());
    }
    g_Callbacks.byClass[key] = index;
    g_Callbacks.byClass[klass] = index;
    return index;
}

const PlayableScriptCallbacks& GetPlayableCallbacks(int16_t index)
{
    return g_Callbacks.table[index - 1];
}

void ClearPlayableCallbackCache()
{
    g_Callbacks.byClass.clear();
    g_Callbacks.table.clear();
}

// Playable ------------------------------------------------------------------------------------

Playable::Playable(int32_t kind) : m_Kind(kind)
{
    m_Connections = AcquirePlayableConnections(0);
    m_Connections->outputs.push_back(nullptr);
    // Nothing to call back: such a playable may be evaluated in a job from the start. Left at
    // "not yet resolved", a tree of plain mixers would stay on the main thread until a first
    // ProcessFrame, long after its graph chose where it runs.
    m_CallbacksIndex = -1;
}

Playable::Playable(ScriptClass* klass, int32_t kind, ScriptObject* existing) : Playable(kind)
{
    if (existing != nullptr)
    {
        m_ScriptObject = existing;
        if (g_Hooks.getClass != nullptr)
            klass = g_Hooks.getClass(existing);
    }
    else if (klass != nullptr && g_Hooks.createObject != nullptr)
        m_ScriptObject = g_Hooks.createObject(klass); // a failure leaves the playable without one
    if (klass == nullptr)
        return;
    if (m_ScriptObject != nullptr && g_Hooks.createStrongHandle != nullptr)
        m_GCHandle = g_Hooks.createStrongHandle(m_ScriptObject);
    m_CallbacksIndex = LookupPlayableCallbacks(klass);
}

Playable::~Playable()
{
    // Records live for good: one must not keep pointing at a freed playable, whatever its version
    // says (a playable deleted natively keeps its version).
    if (m_HandleRecord != nullptr)
        m_HandleRecord->playable = nullptr;
    ReleasePlayableConnections(m_Connections);
}

void Playable::ResolveCallbacks()
{
    if (m_CallbacksIndex == 0)
        m_CallbacksIndex = m_ScriptObject != nullptr && g_Hooks.getClass != nullptr
                               ? LookupPlayableCallbacks(g_Hooks.getClass(m_ScriptObject))
                               : int16_t(-1);
}

void* Playable::FindCallback(PlayableCallback which)
{
    ResolveCallbacks();
    if (m_CallbacksIndex <= 0 || m_ScriptObject == nullptr)
        return nullptr;
    return GetPlayableCallbacks(m_CallbacksIndex).entries[which].method;
}

void Playable::PrepareFrame(const FrameData& frame)
{
    if (m_CallbacksIndex <= 0)
        return;
    if (void* method = FindCallback(kPlayableCallbackPrepareFrame); method && g_Hooks.callFrame)
        g_Hooks.callFrame(method, m_ScriptObject, frame, nullptr);
}

void Playable::ProcessFrame(int32_t, const FrameData& frame, DirectorPlayer* player)
{
    if (void* method = FindCallback(kPlayableCallbackProcessFrame); method && g_Hooks.callFrame)
        g_Hooks.callFrame(method, m_ScriptObject, frame, PlayableUserDataOf(player));
}

void Playable::SetTime(double time)
{
    if (void* method = FindCallback(kPlayableCallbackOnSetTime); method && g_Hooks.callSetTime)
        g_Hooks.callSetTime(method, m_ScriptObject, static_cast<float>(time));
    for (const PlayableInput& input : m_Connections->inputs)
        if (input.playable != nullptr)
            input.playable->SetTime(time);
}

void Playable::SetPlayState(int32_t state)
{
    m_PlayState = state;
    if (void* method = FindCallback(kPlayableCallbackOnSetPlayState); method && g_Hooks.callSetPlayState)
        g_Hooks.callSetPlayState(method, m_ScriptObject, state);
    for (const PlayableInput& input : m_Connections->inputs)
        if (input.playable != nullptr)
            input.playable->SetPlayState(state);
}

void Playable::Notify(void* first, void* second)
{
    for (const PlayableInput& input : m_Connections->inputs)
        if (input.playable != nullptr)
            input.playable->Notify(first, second);
}

ScriptClass* Playable::GetScriptClass() const
{
    if (m_ScriptObject != nullptr && g_Hooks.getClass != nullptr)
        return g_Hooks.getClass(m_ScriptObject);
    return g_Hooks.playableClass != nullptr ? g_Hooks.playableClass() : nullptr;
}

void Playable::Release()
{
    if (void* method = FindCallback(kPlayableCallbackOnDestroy); method && g_Hooks.callDestroy)
        g_Hooks.callDestroy(method, m_ScriptObject);
    if (m_GCHandle != 0 && g_Hooks.freeHandle != nullptr)
        g_Hooks.freeHandle(m_GCHandle);
    m_GCHandle = 0;
    m_ScriptObject = nullptr;
}

bool Playable::SetInputConnection(Playable* input, int32_t index)
{
    if (index == -1)
    {
        const int32_t count = GetInputCount();
        // The largest class grows in place, so its room is the array's, not the nominal one.
        const int32_t room = std::max(PlayableConnectionCapacity(m_Connections->sizeClass),
                                      static_cast<int32_t>(m_Connections->inputs.capacity()));
        if (count + 1 >= room)
        {
            if (m_Connections->sizeClass < kPlayableConnectionClassCount - 1)
            {
                PlayableConnections* larger = AcquirePlayableConnections(m_Connections->sizeClass + 1);
                larger->inputs = m_Connections->inputs;
                larger->outputs = m_Connections->outputs;
                ReleasePlayableConnections(m_Connections);
                m_Connections = larger;
            }
            else
            {
                m_Connections->inputs.reserve(m_Connections->inputs.capacity() * 2);
                m_Connections->outputs.reserve(m_Connections->outputs.capacity() * 2);
            }
        }
        m_Connections->inputs.push_back({1.0f, input});
        return true;
    }
    if (index < -1 || index >= GetInputCount())
        return false;
    m_Connections->inputs[index].playable = input;
    return true;
}

bool Playable::SetOutputConnection(Playable* output, int32_t port)
{
    if (port == -1)
        port = 0;
    if (port < -1)
        return false;
    if (port >= GetOutputCount())
    {
        LogErrorMessage("attempting to explicitely set an output connection to a non-existing port");
        return false;
    }
    if (m_Connections->outputs[port] != nullptr)
    {
        LogErrorMessage(FormatString(
            "Cannot connect output %d, it is already connected, the tree topology will be invalid. Disconnect it first",
            port));
        return false;
    }
    m_Connections->outputs[port] = output;
    return true;
}

void Playable::SetInputWeight(Playable* playable, int32_t index, float weight)
{
    if (playable == nullptr || weight < 0.0f || index < 0 || index >= playable->GetInputCount())
        return;
    playable->m_Connections->inputs[index].weight = weight;
}

float Playable::GetInputWeight(Playable* playable, int32_t index)
{
    if (playable == nullptr || index < 0 || index >= playable->GetInputCount())
        return -1.0f;
    return playable->m_Connections->inputs[index].weight;
}

// Playables -----------------------------------------------------------------------------------

namespace Playables
{
bool ConnectInternal(Playable* source, Playable* target, int32_t sourceOutputPort, int32_t targetInputPort)
{
    if (target == nullptr)
        return true;
    if (source != nullptr && !source->SetOutputConnection(target, sourceOutputPort))
        return false;
    if (!target->SetInputConnection(source, targetInputPort))
    {
        if (source != nullptr)
            source->ClearOutput(sourceOutputPort == -1 ? 0 : sourceOutputPort);
        return false;
    }
    return true;
}

void DisconnectInternal(Playable* playable, int32_t inputIndex)
{
    if (playable == nullptr)
        return;
    if (inputIndex < 0 || inputIndex >= playable->GetInputCount())
    {
        LogErrorMessage(FormatString("Attempt to disconnect invalid input (%d)", inputIndex));
        return;
    }
    if (Playable* input = playable->GetInput(inputIndex))
        input->ClearOutput(0);
    playable->ClearInput(inputIndex);
}

void InternalDestroy(Playable* playable)
{
    if (playable == nullptr || playable->IsDestructionRequested())
        return;
    playable->MarkDestructionRequested();
    for (int32_t i = 0; i < playable->GetInputCount(); ++i)
        if (Playable* input = playable->GetInput(i))
        {
            DisconnectInternal(playable, i);
            InternalDestroy(input);
        }
    void* memory = LabeledMalloc(sizeof(AtomicNode), 16, kMemDirector, 0, __FILE__, __LINE__);
    AtomicNode* node = AtomicNode::Create(memory);
    node->SetData(0, playable);
    g_PendingDestructions.Push(node);
    g_PendingDestructionCount.fetch_add(1);
}

void DrainPendingDestructions()
{
    for (AtomicNode* node = g_PendingDestructions.PopAll(); node != nullptr;)
    {
        AtomicNode* next = node->Next();
        Playable* playable = static_cast<Playable*>(node->GetData(0));
        playable->Release();
        delete playable;
        LabeledFree(node, kMemDirector);
        g_PendingDestructionCount.fetch_sub(1);
        node = next;
    }
}

int32_t PendingDestructionCount()
{
    return g_PendingDestructionCount.load();
}

ScriptObject* CastToInternal(Playable* playable, ScriptClass* klass)
{
    if (playable == nullptr || !playable->IsOfType(klass) || g_Hooks.createObject == nullptr)
        return nullptr;
    ScriptObject* object = g_Hooks.createObject(klass);
    if (object == nullptr)
        return nullptr;
    const PlayableHandle handle = GetHandle(playable);
    void* setHandle = nullptr;
    const bool valueType = g_Hooks.isValueType != nullptr && g_Hooks.isValueType(klass);
    if (!valueType && g_Hooks.findMethod != nullptr)
        for (ScriptClass* c = klass; c != nullptr && setHandle == nullptr;
             c = g_Hooks.getBaseClass ? g_Hooks.getBaseClass(c) : nullptr)
            setHandle = g_Hooks.findMethod(c, "SetHandle", -1); // the hook passes what it takes
    if (g_Hooks.setHandle != nullptr)
        g_Hooks.setHandle(object, setHandle, handle);
    if (g_Hooks.runDefaultConstructor != nullptr)
        g_Hooks.runDefaultConstructor(object);
    return object;
}
} // namespace Playables

PlayableHandle GenericMixerPlayable::InternalCreate()
{
    return GetHandle(new Playable(3));
}
