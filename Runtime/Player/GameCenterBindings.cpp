#include "Runtime/Player/GameCenterBindings.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "scriptrt/GC.h"

namespace
{
const char* const kNamespace = "QuellinEngine.SocialPlatforms.GameCenter";
const char* const kNotSupported = "GameCenter is not supported";

// The managed records as the script side lays them out.
struct NativeUserProfile
{
    ScriptingStringPtr userName;
    ScriptingStringPtr userID;
    int32_t isFriend;
    ScriptingObjectPtr image;
};
static_assert(sizeof(NativeUserProfile) == 32);
struct NativeDescription
{
    ScriptingStringPtr identifier;
    ScriptingStringPtr title;
    ScriptingObjectPtr image;
    ScriptingStringPtr achievedDescription;
    ScriptingStringPtr unachievedDescription;
    int32_t hidden;
    int32_t points;
};
static_assert(sizeof(NativeDescription) == 48);
struct NativeAchievement
{
    ScriptingStringPtr identifier;
    double percentCompleted;
    int32_t completed;
    int32_t hidden;
    int32_t lastReportedDate;
};
static_assert(sizeof(NativeAchievement) == 32);
struct NativeScore
{
    ScriptingStringPtr category;
    int32_t valueLow;
    int32_t valueHigh;
    int32_t date;
    ScriptingStringPtr formattedValue;
    ScriptingStringPtr playerID;
    int32_t rank;
};
static_assert(sizeof(NativeScore) == 48);

ScriptingStringPtr NewString(const std::string& text)
{
    return ScriptingStringNewLength(text.data(), text.size());
}

// Interface handles are GC handles plus one, so 0 can mean none.
GameCenterCallbackHandle HoldObject(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return 0;
    return static_cast<GameCenterCallbackHandle>(ScriptingGCHandleNew(object)) + 1;
}
ScriptingObjectPtr HeldObject(GameCenterCallbackHandle handle)
{
    return handle == 0 ? nullptr : ScriptingGCHandleGetTarget(static_cast<ScriptingGCHandle>(handle - 1));
}
void FreeObject(GameCenterCallbackHandle handle)
{
    if (handle != 0)
        ScriptingGCHandleFree(static_cast<ScriptingGCHandle>(handle - 1));
}

ScriptingObjectPtr TextureObject(int32_t instanceID)
{
    Object* texture = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    return texture ? GetOrCreateScriptingWrapper(texture) : nullptr;
}

NativeScore ToNative(const GcScoreRecord& s)
{
    const uint64_t value = static_cast<uint64_t>(s.value);
    return NativeScore{NewString(s.leaderboardID),
                       static_cast<int32_t>(static_cast<uint32_t>(value)),
                       static_cast<int32_t>(static_cast<uint32_t>(value >> 32)),
                       s.date,
                       NewString(s.formattedValue),
                       NewString(s.playerID),
                       s.rank};
}

class ScriptDelivery final : public GameCenterDelivery
{
public:
    void Install()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_MainThread = std::this_thread::get_id();
        m_Domain = ScriptingDomainGet();
    }

    void InvokeNow(const GameCenterCall& call) override
    {
        // Completion handlers run on the service's threads: attach for the call.
        ScriptingThreadPtr attached = nullptr;
        if (ScriptingThreadCurrent() == nullptr)
            attached = ScriptingThreadAttach(Domain());
        Call(call, call.callback != 0, HeldObject(call.callback));
        if (attached != nullptr)
            ScriptingThreadDetach(attached);
    }

    void QueueCallback(GameCenterCall call) override
    {
        // Worked out here, on the queuing thread, while the record is at hand.
        const PlainArguments plain = PlainArgumentsOf(call);
        const Head head{call.method, plain};
        const uint32_t handle = call.callback != 0 ? static_cast<uint32_t>(call.callback - 1) : scriptrt::kNoGCHandle;
        call.callback = 0;
        std::lock_guard<std::mutex> lock(m_Lock);
        // A slot the main thread has delivered takes the record; its spent argument list goes
        // back with `call` and is freed by this thread, after the lock.
        if (m_IncomingCount < m_Incoming.calls.size())
        {
            m_Incoming.heads[m_IncomingCount] = head;
            std::swap(m_Incoming.calls[m_IncomingCount], call);
            m_Incoming.handles[m_IncomingCount] = handle;
        }
        else
        {
            m_Incoming.heads.push_back(head);
            m_Incoming.calls.push_back(std::move(call));
            m_Incoming.handles.push_back(handle);
        }
        ++m_IncomingCount;
        m_IncomingWaiting.store(m_IncomingCount, std::memory_order_release);
    }

    void RunOnMainThread(std::function<void()> task) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Tasks.push_back(std::move(task));
        m_HasTasks.store(true, std::memory_order_release);
    }

    int32_t CreateTexture(int32_t width, int32_t height, const std::vector<uint8_t>* png) override
    {
        if (std::this_thread::get_id() != MainThread())
        {
            LogErrorMessage("Game Center: a texture was asked for off the main thread; none was made.");
            return 0;
        }
        Texture2D* texture = CreateTexture2D(width, height, kTexFormatARGB32, false);
        if (texture == nullptr)
            return 0;
        if (png != nullptr && !png->empty())
            texture->LoadImage(png->data(), png->size(), false, false);
        return texture->GetInstanceID();
    }

    void ReleaseCallback(GameCenterCallbackHandle callback) override { FreeObject(callback); }
    void ReleaseLeaderboard(GameCenterLeaderboardHandle leaderboard) override { FreeObject(leaderboard); }

    // Main thread. The tasks handed over so far, then at most one record. Records leave the
    // shared queue a whole batch at a time (one lock, and one lock of the handle table for their
    // callback objects), and a delivered record's slot, with its argument list's memory, goes
    // back to the producers at the next exchange: a phase with a record waiting in the batch
    // takes no lock and frees no argument list. A phase run from inside a delivered call (a
    // nested player loop) delivers nothing.
    void Deliver()
    {
        if (m_Delivering)
            return;
        struct Delivering
        {
            bool& flag;
            explicit Delivering(bool& f) : flag(f) { flag = true; }
            ~Delivering() { flag = false; }
        } delivering(m_Delivering);
        if (m_HasTasks.load(std::memory_order_acquire))
            RunTasks();
        // Once per frame, and per record while a batch is out: what is rare stays out of line.
        if (m_BatchNext == m_BatchCount && !TakeBatch())
            return;
        const size_t index = m_BatchNext++;
        const Head& head = m_Batch.heads[index];
        System::Object*& target = m_Targets[index];
        const bool hasCallback = m_Batch.handles[index] != scriptrt::kNoGCHandle;
        if (head.plain.count >= 0) [[likely]]
        {
            // Result codes only: neither the call nor its argument list is read.
            CallPlain(head.method, hasCallback, reinterpret_cast<ScriptingObjectPtr>(target), head.plain);
            target = nullptr;
            return;
        }
        DeliverCall(index, hasCallback);
    }

    // Main thread: the batch's record at `index`, which passes more than result codes.
    [[gnu::noinline]] void DeliverCall(size_t index, bool hasCallback)
    {
        GameCenterCall& call = m_Batch.calls[index];
        System::Object*& target = m_Targets[index];
        const bool plain = OnlyPlainArguments(call.arguments);
        Call(call, hasCallback, reinterpret_cast<ScriptingObjectPtr>(target));
        // The callback object is free to go, the records' texts and lists too; the list's own
        // memory stays with the slot. Plain values own nothing: they stay until the slot is
        // reused, when the producer frees the list it swaps out.
        target = nullptr;
        call.leaderboard = 0;
        if (!plain)
            call.arguments.clear();
    }

    // Main thread.
    [[gnu::noinline]] void RunTasks()
    {
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            tasks.swap(m_Tasks);
            m_HasTasks.store(false, std::memory_order_relaxed);
        }
        // A task may queue a record (a finished photo batch): it joins behind the others.
        for (auto& task : tasks)
            task();
    }

    // Main thread.
    size_t QueuedCount()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_IncomingCount + (m_BatchCount - m_BatchNext);
    }

    // Main thread. Drops what waits; the batch's slots stay (a call being delivered uses one).
    void Clear()
    {
        Records incoming;
        size_t incomingCount = 0;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            incoming.Swap(m_Incoming);
            incomingCount = m_IncomingCount;
            m_IncomingCount = 0;
            m_IncomingWaiting.store(0, std::memory_order_relaxed);
            m_Tasks.clear();
            m_HasTasks.store(false, std::memory_order_relaxed);
        }
        // The batch's callback handles were freed when it was taken: its objects just go.
        for (size_t i = m_BatchNext; i < m_BatchCount; ++i)
        {
            BatchTargets()[i] = nullptr;
            m_Batch.calls[i].arguments.clear();
        }
        m_BatchNext = m_BatchCount;
        for (size_t i = 0; i < incomingCount; ++i)
            scriptrt::GCHandleFree(incoming.handles[i]);
    }

private:
    ScriptingDomainPtr Domain()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Domain;
    }
    std::thread::id MainThread()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_MainThread;
    }

    // A static of `GameCenterPlatform` and its parameter count.
    struct StaticEntry
    {
        ScriptingMethodPtr method = nullptr;
        uint32_t parameters = 0;
    };
    StaticEntry StaticMethod(const char* name)
    {
        // The names are constant texts: their addresses find them without a lock or a text
        // comparison once seen (entries are published method first, then name).
        const int seen = m_KnownCount.load(std::memory_order_acquire);
        for (int i = 0; i < seen; ++i)
            if (m_KnownNames[i].load(std::memory_order_acquire) == name)
                return StaticEntry{m_KnownMethods[i].load(std::memory_order_relaxed),
                                   m_KnownParameters[i].load(std::memory_order_relaxed)};
        return LookUpStaticMethod(name);
    }
    [[gnu::noinline]] StaticEntry LookUpStaticMethod(const char* name)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        auto it = m_Methods.find(name);
        ScriptingMethodPtr method = nullptr;
        if (it != m_Methods.end())
            method = it->second;
        else
        {
            ScriptingCall lookup =
                ScriptingCall::ScriptingCallByNames("QuellinEngine.dll", kNamespace, "GameCenterPlatform", name);
            method = lookup.GetMethod();
            m_Methods[name] = method;
        }
        const StaticEntry entry{method, method != nullptr ? ScriptingMethodGetParamCount(method) : 0};
        const int count = m_KnownCount.load(std::memory_order_relaxed);
        if (count < kKnownMethods)
        {
            m_KnownMethods[count].store(entry.method, std::memory_order_relaxed);
            m_KnownParameters[count].store(entry.parameters, std::memory_order_relaxed);
            m_KnownNames[count].store(name, std::memory_order_release);
            m_KnownCount.store(count + 1, std::memory_order_release);
        }
        return entry;
    }

    // The callback object goes first when the record held one, or when the method takes one
    // parameter more than the record passes: a request made without a callback still reaches
    // its wrapper's callback parameter, as null rather than the record's first value.
    static bool PassesCallback(bool hasCallback, const StaticEntry& entry, size_t argumentCount)
    {
        return hasCallback || entry.parameters == argumentCount + 1;
    }

    ScriptingClassPtr RecordClass(const char* name)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        auto it = m_Classes.find(name);
        if (it != m_Classes.end())
            return it->second;
        ScriptingImagePtr image = ScriptingAssemblyOpen(ScriptingDomainGet(), "QuellinEngine.dll");
        ScriptingClassPtr klass = image ? ScriptingClassFromName(image, kNamespace, name) : nullptr;
        m_Classes[name] = klass;
        return klass;
    }

    template<class Native, class Record, class Convert>
    ScriptingArrayPtr NewRecordArray(const char* className, const std::vector<Record>& records, Convert convert)
    {
        ScriptingClassPtr klass = RecordClass(className);
        if (klass == nullptr)
            return nullptr;
        ScriptingArrayPtr array = ScriptingArrayNew(klass, sizeof(Native), static_cast<int64_t>(records.size()));
        for (size_t i = 0; i < records.size(); ++i)
        {
            const Native value = convert(records[i]);
            std::memcpy(ScriptingArrayElementPtr(array, static_cast<int64_t>(i), sizeof(Native)), &value,
                        sizeof(Native));
        }
        return array;
    }

    // Record arguments hold managed strings: they live on the caller's stack, where the collector
    // looks, never on the heap. A call passes at most a few records; most pass none, so the slots
    // stay raw until used (clearing them would cost more than the rest of such a call).
    struct Storage
    {
        static constexpr size_t kSlotBytes =
            (std::max({sizeof(NativeUserProfile), sizeof(NativeDescription), sizeof(NativeScore)}) + 15) & ~size_t(15);
        alignas(16) unsigned char slots[4][kSlotBytes];
        int used = 0;
        template<class T>
        T* Put(const T& value)
        {
            static_assert(std::is_trivially_destructible_v<T> && alignof(T) <= 16, "record slots are raw memory");
            if (used == 4)
                return nullptr;
            return new (slots[used++]) T(value);
        }
    };

    void Add(ScriptingCallArgs& args, const GameCenterArgument& argument, Storage& storage)
    {
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, int32_t>)
                    args.AddInt(value);
                else if constexpr (std::is_same_v<T, GameCenterText>)
                    args.AddScriptingString(value ? NewString(*value) : nullptr);
                else if constexpr (std::is_same_v<T, GameCenterBoxedUInt>)
                    args.AddInt(static_cast<int32_t>(value.value));
                else if constexpr (std::is_same_v<T, GameCenterTexture>)
                    args.AddObject(TextureObject(value.instanceID));
                else if constexpr (std::is_same_v<T, GcUserProfileRecord>)
                {
                    NativeUserProfile record{nullptr, nullptr, value.isFriend, TextureObject(value.image)};
                    NativeUserProfile* slot = storage.Put(record);
                    if (slot == nullptr)
                        return;
                    slot->userName = NewString(value.userName);
                    slot->userID = NewString(value.userID);
                    args.AddStruct(slot);
                }
                else if constexpr (std::is_same_v<T, GcAchievementDescriptionRecord>)
                {
                    NativeDescription record{nullptr,      nullptr,     TextureObject(value.image), nullptr, nullptr,
                                             value.hidden, value.points};
                    NativeDescription* slot = storage.Put(record);
                    if (slot == nullptr)
                        return;
                    slot->identifier = NewString(value.identifier);
                    slot->title = NewString(value.title);
                    slot->achievedDescription = NewString(value.achievedDescription);
                    slot->unachievedDescription = NewString(value.unachievedDescription);
                    args.AddStruct(slot);
                }
                else if constexpr (std::is_same_v<T, GcScoreRecord>)
                {
                    NativeScore* slot = storage.Put(NativeScore{});
                    if (slot == nullptr)
                        return;
                    *slot = ToNative(value);
                    args.AddStruct(slot);
                }
                else if constexpr (std::is_same_v<T, std::vector<GcAchievementRecord>>)
                    args.AddObject(
                        NewRecordArray<NativeAchievement>("GcAchievementData", value, [](const GcAchievementRecord& a) {
                            return NativeAchievement{NewString(a.identifier), a.percentCompleted, a.completed, a.hidden,
                                                     a.lastReportedDate};
                        }));
                else if constexpr (std::is_same_v<T, std::vector<GcScoreRecord>>)
                    args.AddObject(NewRecordArray<NativeScore>("GcScoreData", value, &ToNative));
            },
            argument);
    }

    // `hasCallback`: the record held a callback object, `callback` (null when it is gone or there
    // was none), which is passed first (PassesCallback).
    void Call(const GameCenterCall& call, bool hasCallback, ScriptingObjectPtr callback)
    {
        Storage storage;
        if (call.leaderboard != 0)
        {
            ScriptingExceptionPtr exception = nullptr;
            ScriptingObjectPtr target = HeldObject(call.leaderboard);
            if (target == nullptr)
                return;
            ScriptingCall scriptCall = ScriptingCall::ScriptingCallByMethodName(target, call.method);
            if (scriptCall.GetMethod() == nullptr)
                return;
            for (const GameCenterArgument& argument : call.arguments)
                Add(scriptCall.Arguments(), argument, storage);
            // Only a method that takes that many parameters is called.
            scriptCall.InvokeChecked(&exception);
            return;
        }
        CallStatic(call.method, hasCallback, call.arguments.size(), callback, [&](ScriptingCallArgs& args) {
            for (const GameCenterArgument& argument : call.arguments)
            {
                // Most completions pass a result code: no visit for it.
                if (const int32_t* value = std::get_if<int32_t>(&argument))
                    args.AddInt(*value);
                else
                    Add(args, argument, storage);
            }
        });
    }

    // A static of `GameCenterPlatform`: the callback object first (PassesCallback), then the
    // `argumentCount` arguments addArguments adds.
    template<class AddArguments>
    void CallStatic(const char* name, bool hasCallback, size_t argumentCount, ScriptingObjectPtr callback,
                    AddArguments addArguments)
    {
        const StaticEntry entry = StaticMethod(name);
        if (entry.method == nullptr)
        {
            LogErrorMessage(EngineString("Game Center: the script class has no method ") + name);
            return;
        }
        ScriptingCall scriptCall(entry.method);
        if (PassesCallback(hasCallback, entry, argumentCount))
            scriptCall.Arguments().AddObject(callback);
        addArguments(scriptCall.Arguments());
        ScriptingExceptionPtr exception = nullptr;
        scriptCall.Invoke(&exception, false);
    }

    // At most three result codes after the callback object: what most completions carry.
    static constexpr int kPlainValues = 3;
    struct PlainArguments
    {
        int32_t count = -1; // -1: the record goes the general way
        int32_t values[kPlainValues] = {};
    };
    static PlainArguments PlainArgumentsOf(const GameCenterCall& call)
    {
        PlainArguments plain;
        if (call.leaderboard != 0 || call.arguments.size() > std::size(plain.values))
            return plain;
        int32_t count = 0;
        for (const GameCenterArgument& argument : call.arguments)
        {
            if (const int32_t* value = std::get_if<int32_t>(&argument))
                plain.values[count++] = *value;
            else if (const GameCenterBoxedUInt* boxed = std::get_if<GameCenterBoxedUInt>(&argument))
                plain.values[count++] = static_cast<int32_t>(boxed->value);
            else
                return PlainArguments{};
        }
        plain.count = count;
        return plain;
    }

    // CallStatic for a record of result codes, with the argument list built in place: the same
    // arguments ScriptingCallArgs would make (each code in a zeroed 8-byte value, the callback
    // object as given) and the same log of an exception (as ScriptingCall logs it: no object,
    // no prefix), without the general list's per-argument checks and kinds.
    void CallPlain(const char* name, bool hasCallback, ScriptingObjectPtr callback, const PlainArguments& plain)
    {
        const StaticEntry entry = StaticMethod(name);
        if (entry.method == nullptr)
        {
            LogErrorMessage(EngineString("Game Center: the script class has no method ") + name);
            return;
        }
        // Codes past the count are zero and go unread: copied all the same, they spare a loop.
        uint64_t values[kPlainValues];
        for (int i = 0; i < kPlainValues; ++i)
            values[i] = static_cast<uint32_t>(plain.values[i]);
        void* arguments[kPlainValues + 1] = {callback, &values[0], &values[1], &values[2]};
        static_assert(kPlainValues == 3, "one address per code above");
        const bool passesCallback = PassesCallback(hasCallback, entry, static_cast<size_t>(plain.count));
        void** first = passesCallback ? arguments : arguments + 1;
        const int count = plain.count + (passesCallback ? 1 : 0);
        ScriptingExceptionPtr exception = nullptr;
        ScriptingInvokeMethod(entry.method, nullptr, first, count, &exception, false);
        if (exception != nullptr)
            LogScriptingException(exception, 0, nullptr);
    }

    // What a phase reads of a queued record, with its result codes when that is all it passes.
    struct Head
    {
        const char* method;
        PlainArguments plain;
    };
    // Queued records by slot: their heads, the records themselves (read only when they pass more
    // than result codes; the argument lists' memory changes hands with the slots) and their
    // callbacks' GC handles (kNoGCHandle: none), each in its own array so that a phase delivering
    // result codes reads a few bytes per record and the exchange hands the handle table one array.
    struct Records
    {
        std::vector<Head> heads;
        std::vector<GameCenterCall> calls;
        std::vector<uint32_t> handles;
        void Swap(Records& other)
        {
            heads.swap(other.heads);
            calls.swap(other.calls);
            handles.swap(other.handles);
        }
    };

    static bool OnlyPlainArguments(const std::vector<GameCenterArgument>& arguments)
    {
        for (const GameCenterArgument& argument : arguments)
            if (!std::holds_alternative<int32_t>(argument) && !std::holds_alternative<GameCenterBoxedUInt>(argument) &&
                !std::holds_alternative<GameCenterTexture>(argument))
                return false;
        return true;
    }

    // Main thread, with the batch delivered: exchanges it for the records queued since; false when
    // none waits. The exchange takes the batch's callback objects out of their handles under one
    // lock of the handle table: they wait in a list the collector scans until their calls are over.
    [[gnu::noinline]] bool TakeBatch()
    {
        if (m_IncomingWaiting.load(std::memory_order_acquire) == 0)
            return false;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Batch.Swap(m_Incoming);
            m_BatchCount = m_IncomingCount;
            m_BatchNext = 0;
            m_IncomingCount = 0;
            m_IncomingWaiting.store(0, std::memory_order_relaxed);
        }
        if (m_BatchCount == 0)
            return false;
        scriptrt::vector<System::Object*>& targets = BatchTargets();
        targets.resize(std::max(targets.size(), m_BatchCount));
        scriptrt::GCHandleTakeTargets(m_Batch.handles.data(), m_BatchCount, targets.data());
        m_Targets = targets.data();
        return true;
    }

    // Immortal, as the handle table is: late static destructors may still run after the
    // collector's end.
    static scriptrt::vector<System::Object*>& BatchTargets()
    {
        static auto* targets = new scriptrt::vector<System::Object*>();
        return *targets;
    }

    std::mutex m_Lock;
    // Records queued and not yet taken into the batch: the first m_IncomingCount slots (the
    // rest are delivered slots for reuse). Under m_Lock.
    Records m_Incoming;
    size_t m_IncomingCount = 0;
    // The batch being delivered: slots [m_BatchNext, m_BatchCount). Main thread only. Its
    // callback handles were freed when it was taken; their objects wait in BatchTargets(), by
    // slot (m_Targets: its data while a batch is out).
    Records m_Batch;
    size_t m_BatchNext = 0;
    size_t m_BatchCount = 0;
    System::Object** m_Targets = nullptr;
    bool m_Delivering = false; // main thread
    // m_IncomingCount for a look without the lock.
    std::atomic<size_t> m_IncomingWaiting{0};
    std::vector<std::function<void()>> m_Tasks;
    std::atomic<bool> m_HasTasks{false};
    std::map<std::string, ScriptingMethodPtr> m_Methods;
    static constexpr int kKnownMethods = 64;
    std::atomic<const char*> m_KnownNames[kKnownMethods] = {};
    std::atomic<ScriptingMethodPtr> m_KnownMethods[kKnownMethods] = {};
    std::atomic<uint32_t> m_KnownParameters[kKnownMethods] = {};
    std::atomic<int> m_KnownCount{0};
    std::map<std::string, ScriptingClassPtr> m_Classes;
    std::thread::id m_MainThread = std::this_thread::get_id();
    ScriptingDomainPtr m_Domain = nullptr;
};

ScriptDelivery& Delivery()
{
    static ScriptDelivery delivery;
    return delivery;
}

// ---- internal calls ----

std::optional<std::vector<std::string>> StringList(ScriptingArrayPtr array)
{
    if (array == nullptr)
        return std::nullopt;
    std::vector<std::string> list;
    const int64_t count = ScriptingArrayLength(array);
    for (int64_t i = 0; i < count; ++i)
    {
        EngineString text =
            ScriptingStringArgument(static_cast<ScriptingStringPtr>(ScriptingArrayLoadReference(array, i)));
        list.emplace_back(text.c_str(), text.size());
    }
    return list;
}

std::string Text(ScriptingStringPtr string)
{
    EngineString text = ScriptingStringArgument(string);
    return std::string(text.c_str(), text.size());
}

// Without a platform layer: a platform without Game Center.
GameCenterPlatformInterface* Platform()
{
    return GetGameCenterPlatformInterface();
}

void GameCenterPlatform_Internal_Authenticate()
{
    if (GameCenterPlatformInterface* platform = Platform())
        return platform->Authenticate();
    Delivery().InvokeNow(GameCenterCall{"AuthenticateCallbackWrapper", 0, 0, {0, GameCenterText(kNotSupported)}});
}

bool GameCenterPlatform_Internal_Authenticated()
{
    GameCenterPlatformInterface* platform = Platform();
    return platform && platform->Authenticated();
}

ScriptingStringPtr GameCenterPlatform_Internal_UserName()
{
    GameCenterPlatformInterface* platform = Platform();
    return NewString(platform ? platform->UserName() : std::string());
}

ScriptingStringPtr GameCenterPlatform_Internal_UserID()
{
    GameCenterPlatformInterface* platform = Platform();
    return NewString(platform ? platform->UserID() : std::string());
}

bool GameCenterPlatform_Internal_Underage()
{
    GameCenterPlatformInterface* platform = Platform();
    return platform && platform->Underage();
}

ScriptingObjectPtr GameCenterPlatform_Internal_UserImage()
{
    GameCenterPlatformInterface* platform = Platform();
    const int32_t id = platform ? platform->UserImage() : Delivery().CreateTexture(76, 76, nullptr);
    return TextureObject(id);
}

void GameCenterPlatform_Internal_LoadFriends(ScriptingObjectPtr callback)
{
    const GameCenterCallbackHandle held = HoldObject(callback);
    if (GameCenterPlatformInterface* platform = Platform())
        return platform->LoadFriends(held);
    Delivery().InvokeNow(GameCenterCall{"ClearFriends", 0, 0, {0}});
    Delivery().QueueCallback(GameCenterCall{"TriggerFriendsCallbackWrapper", held, 0, {0}});
}

void GameCenterPlatform_Internal_LoadUsers(ScriptingArrayPtr userIDs, ScriptingObjectPtr callback)
{
    const GameCenterCallbackHandle held = HoldObject(callback);
    if (GameCenterPlatformInterface* platform = Platform())
        return platform->LoadUsers(StringList(userIDs), held);
    Delivery().QueueCallback(GameCenterCall{"TriggerUsersCallbackWrapper", held, 0, {}});
}

void GameCenterPlatform_Internal_LoadAchievementDescriptions(ScriptingObjectPtr callback)
{
    const GameCenterCallbackHandle held = HoldObject(callback);
    if (GameCenterPlatformInterface* platform = Platform())
        return platform->LoadAchievementDescriptions(held);
    Delivery().InvokeNow(GameCenterCall{"ClearAchievementDescriptions", 0, 0, {0}});
    Delivery().QueueCallback(GameCenterCall{"TriggerAchievementDescriptionCallback", held, 0, {}});
}

void GameCenterPlatform_Internal_LoadAchievements(ScriptingObjectPtr callback)
{
    const GameCenterCallbackHandle held = HoldObject(callback);
    if (GameCenterPlatformInterface* platform = Platform())
        return platform->LoadAchievements(held);
    Delivery().InvokeNow(GameCenterCall{"AchievementCallbackWrapper", held, 0, {std::vector<GcAchievementRecord>()}});
    FreeObject(held);
}

void GameCenterPlatform_Internal_ReportProgress(ScriptingStringPtr identifier, double percent,
                                                ScriptingObjectPtr callback)
{
    const GameCenterCallbackHandle held = HoldObject(callback);
    if (GameCenterPlatformInterface* platform = Platform())
        return platform->ReportProgress(Text(identifier), percent, held);
    Delivery().QueueCallback(GameCenterCall{"ProgressCallbackWrapper", held, 0, {0}});
}

void GameCenterPlatform_Internal_ReportScore(int64_t score, ScriptingStringPtr leaderboardID,
                                             ScriptingObjectPtr callback)
{
    const GameCenterCallbackHandle held = HoldObject(callback);
    if (GameCenterPlatformInterface* platform = Platform())
        return platform->ReportScore(score, Text(leaderboardID), held);
    Delivery().QueueCallback(GameCenterCall{"ScoreCallbackWrapper", held, 0, {0}});
}

void GameCenterPlatform_Internal_LoadScores(ScriptingStringPtr leaderboardID, ScriptingObjectPtr callback)
{
    const GameCenterCallbackHandle held = HoldObject(callback);
    if (GameCenterPlatformInterface* platform = Platform())
        return platform->LoadScores(Text(leaderboardID), held);
    Delivery().InvokeNow(GameCenterCall{"ScoreLoaderCallbackWrapper", held, 0, {std::vector<GcScoreRecord>()}});
    FreeObject(held);
}

void GameCenterPlatform_Internal_ShowAchievementsUI()
{
    if (GameCenterPlatformInterface* platform = Platform())
        platform->ShowAchievementsUI();
}

void GameCenterPlatform_Internal_ShowLeaderboardUI()
{
    if (GameCenterPlatformInterface* platform = Platform())
        platform->ShowLeaderboardUI();
}

void GameCenterPlatform_Internal_ShowSpecificLeaderboardUI(ScriptingStringPtr leaderboardID, int32_t timeScope)
{
    if (GameCenterPlatformInterface* platform = Platform())
        platform->ShowSpecificLeaderboardUI(Text(leaderboardID), timeScope);
}

void GameCenterPlatform_Internal_ResetAllAchievements()
{
    if (GameCenterPlatformInterface* platform = Platform())
        return platform->ResetAllAchievements();
    Delivery().QueueCallback(GameCenterCall{"TriggerResetAchievementCallback", 0, 0, {0}});
}

void GameCenterPlatform_Internal_ShowDefaultAchievementBanner(bool show)
{
    if (GameCenterPlatformInterface* platform = Platform())
        platform->ShowDefaultAchievementBanner(show);
}

// A GcLeaderboard keeps its native request's handle (a GC handle on itself, plus one) in its first
// field; the handle names the request in the platform layer.
void GcLeaderboard_Internal_LoadScores(ScriptingObjectPtr self, ScriptingStringPtr leaderboardID, int32_t from,
                                       int32_t count, ScriptingArrayPtr userIDs, int32_t playerScope, int32_t timeScope,
                                       ScriptingObjectPtr callback)
{
    if (self == nullptr)
        return;
    auto previous =
        static_cast<GameCenterLeaderboardHandle>(reinterpret_cast<uintptr_t>(ScriptingObjectGetRecordPtr(self)));
    GameCenterLeaderboardHandle leaderboard = previous;
    if (leaderboard == 0)
    {
        leaderboard = HoldObject(self);
        ScriptingObjectSetRecordPtr(self, reinterpret_cast<void*>(static_cast<uintptr_t>(leaderboard)));
    }
    const GameCenterCallbackHandle held = HoldObject(callback);
    if (GameCenterPlatformInterface* platform = Platform())
        return platform->LeaderboardLoadScores(leaderboard, Text(leaderboardID), from, count, StringList(userIDs),
                                               playerScope, timeScope, held);
    Delivery().QueueCallback(GameCenterCall{"LeaderboardCallbackWrapper", held, 0, {0}});
}

bool GcLeaderboard_Loading(ScriptingObjectPtr self)
{
    auto leaderboard =
        static_cast<GameCenterLeaderboardHandle>(reinterpret_cast<uintptr_t>(ScriptingObjectGetRecordPtr(self)));
    GameCenterPlatformInterface* platform = Platform();
    return leaderboard != 0 && platform && platform->LeaderboardLoading(leaderboard);
}

void GcLeaderboard_Dispose(ScriptingObjectPtr self)
{
    auto leaderboard =
        static_cast<GameCenterLeaderboardHandle>(reinterpret_cast<uintptr_t>(ScriptingObjectGetRecordPtr(self)));
    if (leaderboard != 0)
    {
        if (GameCenterPlatformInterface* platform = Platform())
            platform->LeaderboardDispose(leaderboard);
        FreeObject(leaderboard);
    }
    ScriptingObjectSetRecordPtr(self, nullptr);
}
} // namespace

void RegisterGameCenterInternalCalls()
{
#define GC_REGISTER(name)                                                                       \
    RegisterInternalCall("QuellinEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" #name, \
                         &GameCenterPlatform_##name)
    GC_REGISTER(Internal_Authenticate);
    GC_REGISTER(Internal_Authenticated);
    GC_REGISTER(Internal_UserName);
    GC_REGISTER(Internal_UserID);
    GC_REGISTER(Internal_Underage);
    GC_REGISTER(Internal_UserImage);
    GC_REGISTER(Internal_LoadFriends);
    GC_REGISTER(Internal_LoadUsers);
    GC_REGISTER(Internal_LoadAchievementDescriptions);
    GC_REGISTER(Internal_LoadAchievements);
    GC_REGISTER(Internal_ReportProgress);
    GC_REGISTER(Internal_ReportScore);
    GC_REGISTER(Internal_LoadScores);
    GC_REGISTER(Internal_ShowAchievementsUI);
    GC_REGISTER(Internal_ShowLeaderboardUI);
    GC_REGISTER(Internal_ShowSpecificLeaderboardUI);
    GC_REGISTER(Internal_ResetAllAchievements);
    GC_REGISTER(Internal_ShowDefaultAchievementBanner);
#undef GC_REGISTER
    RegisterInternalCall("QuellinEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScores",
                         &GcLeaderboard_Internal_LoadScores);
    RegisterInternalCall("QuellinEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading", &GcLeaderboard_Loading);
    RegisterInternalCall("QuellinEngine.SocialPlatforms.GameCenter.GcLeaderboard::Dispose", &GcLeaderboard_Dispose);
}

void InstallGameCenterDelivery()
{
    Delivery().Install();
    SetGameCenterDelivery(&Delivery());
    PlayerLoopCallbacks[95] = &DeliverQueuedGameCenterCallback;
}

void UninstallGameCenterDelivery()
{
    if (PlayerLoopCallbacks[95] == &DeliverQueuedGameCenterCallback)
        PlayerLoopCallbacks[95] = nullptr;
    SetGameCenterDelivery(nullptr);
    Delivery().Clear();
}

void DeliverQueuedGameCenterCallback()
{
    // Once per frame and per record: the reference is taken once.
    static ScriptDelivery& delivery = Delivery();
    delivery.Deliver();
}

size_t GetQueuedGameCenterCallbackCount()
{
    return Delivery().QueuedCount();
}

GameCenterDelivery& GetGameCenterScriptDelivery()
{
    return Delivery();
}
