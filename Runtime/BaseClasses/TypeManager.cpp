#include "Runtime/BaseClasses/TypeManager.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <mutex>
#include <shared_mutex>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializedClassLookup.h"

TypeManager* TypeManager::s_Instance = nullptr;
std::atomic<uint64_t> TypeManager::s_RegistryGeneration{1};

namespace
{
// The registry's answers for serialized files, which read class identifiers.
const RTTI* FindClassForSerializedFile(int32_t classID)
{
    TypeManager* types = TypeManager::GetPtr();
    return types ? types->ClassIDToRTTI(classID) : nullptr;
}

const RTTI* FindUnregisteredClassForSerializedFile(int32_t classID)
{
    return TypeManager::Get().GetUnregisteredType(classID);
}

const char* ClassNameForSerializedFile(const RTTI* type)
{
    return type->className;
}

bool CanProduceForSerializedFile(const RTTI* type)
{
    return type->factory != nullptr;
}

const SerializedClassLookup kSerializedClassLookup = {
    &FindClassForSerializedFile,
    &FindUnregisteredClassForSerializedFile,
    &ClassNameForSerializedFile,
    &CanProduceForSerializedFile,
};
} // namespace

// Any 32-bit id may be asked for, so the keys are widened to leave room for the reserved keys.
struct WideClassIDKeyTraits
{
    static int64_t Empty() { return INT64_MIN; }
    static int64_t Deleted() { return INT64_MIN + 1; }
    static uint32_t Hash(int64_t key) { return JenkinsIntHash(static_cast<uint32_t>(key)); }
    static bool Equal(int64_t a, int64_t b) { return a == b; }
};

// Ids without a class, answered by GetUnregisteredType; the only part that changes after start-up.
struct TypeManager::UnregisteredTypes
{
    UnregisteredTypes() : records(kMemBaseObject) {}
    std::shared_mutex lock;
    OpenAddressingMap<int64_t, RTTI*, WideClassIDKeyTraits> records;
};

namespace
{
const RTTI kEmptyRecord = {};

bool EqualsIgnoreCaseASCII(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca + ('a' - 'A'));
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb + ('a' - 'A'));
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}
}

TypeManager::TypeManager()
    : m_RuntimeTypes(kMemBaseObject), m_Callbacks(kMemBaseObject), m_NameMap(kMemSTL), m_ClassIDMap(kMemSTL)
{
    for (RuntimeTypeRange& entry : m_ClassIDTable)
        entry = {RTTI::kUndefinedRuntimeTypeIndex, 0};
    for (RuntimeTypeRange& entry : m_BuiltinTable)
        entry = {RTTI::kUndefinedRuntimeTypeIndex, 0};
    for (RTTI& record : m_BuiltinRecords)
        record = kEmptyRecord;
    void* memory =
        LabeledNew(sizeof(UnregisteredTypes), kMemBaseObject, alignof(UnregisteredTypes), __FILE__, __LINE__);
    m_Unregistered = new (memory) UnregisteredTypes();
}

TypeManager::~TypeManager()
{
    for (auto& bucket : m_Unregistered->records)
        LabeledDelete(bucket.value, kMemBaseObject);
    m_Unregistered->~UnregisteredTypes();
    LabeledDelete(m_Unregistered, kMemBaseObject);
}

void TypeManager::InitializeGlobal()
{
    if (s_Instance != nullptr)
        return;
    void* memory = LabeledNew(sizeof(TypeManager), kMemBaseObject, alignof(TypeManager), __FILE__, __LINE__);
    s_Instance = new (memory) TypeManager();
    SetSerializedClassLookup(&kSerializedClassLookup);
    NoteRegistryChanged();
}

void TypeManager::CleanupGlobal()
{
    if (s_Instance == nullptr)
        return;
    SetSerializedClassLookup(nullptr);
    s_Instance->~TypeManager();
    LabeledDelete(s_Instance, kMemBaseObject);
    s_Instance = nullptr;
    NoteRegistryChanged();
}

void TypeManager::RegisterType(const TypeRegistrationRecord& record)
{
    NoteRegistryChanged();
    RTTI* type = record.type;
    if (type == nullptr || record.className == nullptr || record.persistentTypeID == Int32KeyTraits::Empty() ||
        record.persistentTypeID == Int32KeyTraits::Deleted())
    {
        char message[256];
        std::snprintf(message, sizeof(message), "Cannot register class %s with ClassID %d.",
                      record.className ? record.className : "(null)", record.persistentTypeID);
        LogErrorMessage(message);
        return;
    }
    if (RTTI** existing = m_ClassIDMap.Find(record.persistentTypeID))
    {
        char message[512];
        std::snprintf(message, sizeof(message),
                      "ClassID %d (%s) conflicts with that of another class (%s). Please resolve the conflict.",
                      record.persistentTypeID, record.className, (*existing)->className);
        LogMessage(message, 0, __FILE__, __LINE__, kLogModeOutOfMemory, 0);
    }

    type->base = record.base;
    type->factory = record.factory;
    type->className = record.className;
    type->classNamespace = record.classNamespace;
    type->persistentTypeID = record.persistentTypeID;
    type->size = record.size;
    type->runtimeTypeIndex = record.runtimeTypeIndex;
    type->descendantCount = record.descendantCount;
    type->isAbstract = record.isAbstract;
    type->classFlag = false;

    auto inserted = m_ClassIDMap.Insert(record.persistentTypeID, type);
    if (!inserted.second)
        inserted.first->value = type; // the later class wins the id

    if (record.persistentTypeID > m_HighestClassID)
        m_HighestClassID = record.persistentTypeID;

    if (record.initCallback || record.postInitCallback || record.cleanupCallback)
    {
        if (record.persistentTypeID >= 0)
        {
            const size_t slot = static_cast<size_t>(record.persistentTypeID);
            if (m_Callbacks.size() <= slot)
                m_Callbacks.resize_initialized(slot + 1, ClassCallbacks{nullptr, nullptr, nullptr});
            m_Callbacks[slot] = {record.initCallback, record.postInitCallback, record.cleanupCallback};
        }
    }

    auto named = m_NameMap.Insert(record.className, type);
    if (!named.second)
        named.first->value = type;
}

void TypeManager::RegisterBuiltinType(int32_t classID, RTTI* type, const char* name, const char* classNamespace)
{
    TypeRegistrationRecord record = {};
    record.base = nullptr;
    record.factory = nullptr;
    record.className = name;
    record.classNamespace = classNamespace;
    record.persistentTypeID = classID;
    record.size = 0;
    record.runtimeTypeIndex = RTTI::kUndefinedRuntimeTypeIndex;
    record.descendantCount = 0;
    record.isAbstract = false;
    record.type = type;
    RegisterType(record);
}

void TypeManager::RegisterBuiltinTypes()
{
    static const struct
    {
        const char* name;
        int32_t classID;
    } kBuiltins[kBuiltinTypeCount] = {
        {"int", 100000},
        {"bool", 100001},
        {"float", 100002},
        {"void", 100011},
        {"Polygon2D", 100010},
        {"Vector3f", 100005},
        {"AudioMixerLiveUpdateBool", 100009},
        {"AudioMixerLiveUpdateFloat", 100008},
        {"Collision", 100004},
        {"Collision2D", 100007},
        {"CodeObject", 100003},
        {"RootMotionData", 100006},
    };
    for (const auto& builtin : kBuiltins)
        RegisterBuiltinType(builtin.classID, &m_BuiltinRecords[builtin.classID - kFirstBuiltinTypeID], builtin.name,
                            "");
}

void TypeManager::InitializeAllTypes()
{
    NoteRegistryChanged();
    // Forest of the registered classes; while it is built a record's runtime type index holds
    // its node number.
    struct Node
    {
        RTTI* type;
        int32_t firstChild;
        int32_t nextSibling;
    };
    dynamic_array<Node> nodes(kMemTempAlloc);
    nodes.reserve(m_ClassIDMap.size() + 1);

    // Start from a clean slate so that every record (and every base reached through a record)
    // is treated as not yet placed, even when numbering runs again.
    for (auto& bucket : m_ClassIDMap)
    {
        for (RTTI* type = bucket.value; type != nullptr; type = const_cast<RTTI*>(type->base))
            type->runtimeTypeIndex = RTTI::kUndefinedRuntimeTypeIndex;
    }

    auto addNode = [&](RTTI* leaf) {
        // Bases precede subclasses: place the unplaced chain from the top down.
        dynamic_array<RTTI*> chain(kMemTempAlloc);
        for (RTTI* type = leaf; type != nullptr && type->runtimeTypeIndex == RTTI::kUndefinedRuntimeTypeIndex;
             type = const_cast<RTTI*>(type->base))
            chain.push_back(type);
        for (size_t i = chain.size(); i-- > 0;)
        {
            RTTI* type = chain[i];
            const int32_t index = static_cast<int32_t>(nodes.size());
            nodes.push_back(Node{type, -1, -1});
            type->runtimeTypeIndex = static_cast<uint32_t>(index);
            if (type->base == nullptr)
                continue;
            Node& parent = nodes[type->base->runtimeTypeIndex];
            int32_t* link = &parent.firstChild;
            while (*link != -1 && std::strcmp(nodes[*link].type->className, type->className) < 0)
                link = &nodes[*link].nextSibling;
            nodes[index].nextSibling = *link;
            *link = index;
        }
    };

    if (RTTI** object = m_ClassIDMap.Find(0))
        addNode(*object);
    for (auto& bucket : m_ClassIDMap)
        addNode(bucket.value);

    for (Node& node : nodes)
        node.type->runtimeTypeIndex = RTTI::kUndefinedRuntimeTypeIndex;

    // Depth-first, pre-order; a node's descendant count is 1 plus its children's.
    m_RuntimeTypes.clear();
    m_RuntimeTypes.reserve(nodes.size());
    dynamic_array<int32_t> stack(kMemTempAlloc);
    for (size_t root = 0; root < nodes.size(); ++root)
    {
        if (nodes[root].type->runtimeTypeIndex != RTTI::kUndefinedRuntimeTypeIndex)
            continue;
        stack.push_back(static_cast<int32_t>(root));
        while (!stack.empty())
        {
            const int32_t at = stack.back();
            stack.pop_back();
            RTTI* type = nodes[at].type;
            type->runtimeTypeIndex = static_cast<uint32_t>(m_RuntimeTypes.size());
            m_RuntimeTypes.push_back(type);
            // Push children in reverse so that they are numbered in list order.
            const size_t mark = stack.size();
            for (int32_t child = nodes[at].firstChild; child != -1; child = nodes[child].nextSibling)
                stack.push_back(child);
            for (size_t a = mark, b = stack.size(); a + 1 < b; ++a, --b)
                std::swap(stack[a], stack[b - 1]);
        }
    }
    // Every subtree is a contiguous index range, so a descendant count is the distance to the
    // next index outside the subtree: accumulate bottom-up in reverse index order.
    for (size_t i = m_RuntimeTypes.size(); i-- > 0;)
        const_cast<RTTI*>(m_RuntimeTypes[i])->descendantCount = 1;
    for (size_t i = m_RuntimeTypes.size(); i-- > 0;)
    {
        const RTTI* type = m_RuntimeTypes[i];
        if (type->base != nullptr && type->base->runtimeTypeIndex != RTTI::kUndefinedRuntimeTypeIndex)
            const_cast<RTTI*>(type->base)->descendantCount += type->descendantCount;
    }

    if (m_RuntimeTypes.size() > kMaxRuntimeTypeIndices)
    {
        char message[160];
        std::snprintf(message, sizeof(message), "Too many native classes (%u): object type tests support at most %u.",
                      static_cast<unsigned>(m_RuntimeTypes.size()), kMaxRuntimeTypeIndices);
        LogErrorMessage(message);
    }

    for (RuntimeTypeRange& entry : m_ClassIDTable)
        entry = {RTTI::kUndefinedRuntimeTypeIndex, 0};
    for (RuntimeTypeRange& entry : m_BuiltinTable)
        entry = {RTTI::kUndefinedRuntimeTypeIndex, 0};
    for (auto& bucket : m_ClassIDMap)
    {
        const RTTI* type = bucket.value;
        const RuntimeTypeRange range = {type->runtimeTypeIndex, type->descendantCount};
        if (bucket.key >= 0 && bucket.key < kClassIDTableSize)
            m_ClassIDTable[bucket.key] = range;
        else if (bucket.key >= kFirstBuiltinTypeID && bucket.key < kFirstBuiltinTypeID + kBuiltinTypeCount)
            m_BuiltinTable[bucket.key - kFirstBuiltinTypeID] = range;
    }
    NoteRegistryChanged(); // also after: nothing worked out while numbering is kept
}

void TypeManager::CallStartupCallbacks()
{
    for (size_t i = 0; i < m_Callbacks.size(); ++i)
        if (m_Callbacks[i].init)
            m_Callbacks[i].init();
}

void TypeManager::CallLateStartupCallbacks()
{
    for (size_t i = 0; i < m_Callbacks.size(); ++i)
        if (m_Callbacks[i].postInit)
            m_Callbacks[i].postInit();
}

void TypeManager::CallShutdownCallbacks()
{
    for (size_t i = 0; i < m_Callbacks.size(); ++i)
        if (m_Callbacks[i].cleanup)
            m_Callbacks[i].cleanup();
}

const RTTI* TypeManager::ClassIDToRTTI(int32_t classID) const
{
    if (classID == Int32KeyTraits::Empty() || classID == Int32KeyTraits::Deleted())
        return nullptr;
    RTTI* const* found = m_ClassIDMap.Find(classID);
    return found ? *found : nullptr;
}

const char* TypeManager::ClassIDToName(int32_t classID) const
{
    const RTTI* type = ClassIDToRTTI(classID);
    return type ? type->className : "";
}

const RTTI* TypeManager::ClassNameToRTTI(const char* name, bool caseInsensitive) const
{
    if (name == nullptr)
        return nullptr;
    if (!caseInsensitive)
    {
        RTTI* const* found = m_NameMap.Find(name);
        return found ? *found : nullptr;
    }
    for (auto& bucket : const_cast<ClassNameMap&>(m_NameMap))
        if (EqualsIgnoreCaseASCII(bucket.key, name))
            return bucket.value;
    return nullptr;
}

int32_t TypeManager::ClassNameToClassID(const char* name) const
{
    const RTTI* type = ClassNameToRTTI(name, false);
    return type ? type->persistentTypeID : -1;
}

const RTTI* TypeManager::GetUnregisteredType(int32_t classID)
{
    UnregisteredTypes& unregistered = *m_Unregistered;
    {
        std::shared_lock<std::shared_mutex> read(unregistered.lock);
        if (RTTI** found = unregistered.records.Find(classID))
            return *found;
    }
    void* memory = LabeledNew(sizeof(RTTI), kMemBaseObject, alignof(RTTI), __FILE__, __LINE__);
    RTTI* record = new (memory) RTTI(kEmptyRecord);
    record->className = "[UNREGISTERED]";
    record->classNamespace = "";
    record->persistentTypeID = classID;
    record->size = -1;
    record->runtimeTypeIndex = RTTI::kUndefinedRuntimeTypeIndex;

    std::unique_lock<std::shared_mutex> write(unregistered.lock);
    auto inserted = unregistered.records.Insert(classID, record);
    if (!inserted.second)
    {
        // Another thread inserted the id meanwhile.
        LabeledDelete(record, kMemBaseObject);
        return inserted.first->value;
    }
    return record;
}

void TypeManager::FindAllDerivedClasses(const RTTI* type, dynamic_array<const RTTI*>& result,
                                        bool onlyNonAbstract) const
{
    if (type == nullptr || type->runtimeTypeIndex == RTTI::kUndefinedRuntimeTypeIndex)
        return;
    result.reserve(result.size() + type->descendantCount);
    const uint32_t end = type->runtimeTypeIndex + type->descendantCount;
    for (uint32_t i = type->runtimeTypeIndex; i < end && i < m_RuntimeTypes.size(); ++i)
    {
        const RTTI* derived = m_RuntimeTypes[i];
        if (onlyNonAbstract && derived->isAbstract)
            continue;
        result.push_back(derived);
    }
}

void TypeManager::FindAllDerivedClassIDs(int32_t classID, dynamic_array<int32_t>& result, bool onlyNonAbstract) const
{
    const RTTI* type = ClassIDToRTTI(classID);
    if (type == nullptr || type->runtimeTypeIndex == RTTI::kUndefinedRuntimeTypeIndex)
        return;
    result.reserve(result.size() + type->descendantCount);
    const uint32_t end = type->runtimeTypeIndex + type->descendantCount;
    for (uint32_t i = type->runtimeTypeIndex; i < end && i < m_RuntimeTypes.size(); ++i)
    {
        const RTTI* derived = m_RuntimeTypes[i];
        if (onlyNonAbstract && derived->isAbstract)
            continue;
        result.push_back(derived->persistentTypeID);
    }
}

void TypeManager::SetClassFlag(int32_t classID)
{
    if (classID == Int32KeyTraits::Empty() || classID == Int32KeyTraits::Deleted())
        return;
    if (RTTI** found = m_ClassIDMap.Find(classID))
        (*found)->classFlag = true;
}

TypeManager::RuntimeTypeRange TypeManager::GetRuntimeTypeRange(int32_t classID) const
{
    if (classID >= 0 && classID < kClassIDTableSize)
        return m_ClassIDTable[classID];
    if (classID >= kFirstBuiltinTypeID && classID < kFirstBuiltinTypeID + kBuiltinTypeCount)
        return m_BuiltinTable[classID - kFirstBuiltinTypeID];
    const RTTI* type = ClassIDToRTTI(classID);
    if (type == nullptr)
        return {RTTI::kUndefinedRuntimeTypeIndex, 0};
    return {type->runtimeTypeIndex, type->descendantCount};
}
