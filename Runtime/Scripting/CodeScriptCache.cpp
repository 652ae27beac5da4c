#include "Runtime/Scripting/CodeScriptCache.h"

#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PersistentManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Scripting/CodeManager.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptMethodCache.h"
#include "Runtime/Scripting/ScriptingLoadHooks.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
constexpr uint32_t kScriptErrorMode = 0x100;
constexpr uint32_t kScriptWarningMode = 0x200;
// The read mode of the persistent manager's own reads.
constexpr uint32_t kTransferLoadedByPersistentManager = 0x800000;
// Native parameter types from this identifier up are values, not engine objects.
constexpr int32_t kFirstValueTypeID = 100000;

std::atomic<void (*)(ScriptCommandListCache*)> s_CommandListCacheDestroyer{nullptr};
std::atomic<ScriptingCallbackHook> s_CallbackHook{nullptr};
std::atomic<BehaviourScriptCacheGetter> s_BehaviourCacheGetter{nullptr};

const ScriptMethodEntry kEmptyEntry;

struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

std::string ClassName(ScriptingClassPtr klass)
{
    const char* name = klass ? ScriptingClassGetName(klass) : nullptr;
    return name ? name : "";
}

ScriptingClassPtr CoreClass(const char* nameSpace, const char* name)
{
    return ScriptingClassFromName(ScriptingGetCorlibImage(), nameSpace, name);
}

// The methods of the class and its bases up to and including QuellinEngine.Object, most derived
// first.
void CollectMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& out)
{
    const ScriptingClassPtr engineObject = GetCommonScriptingClasses().object;
    for (ScriptingClassPtr k = klass; k != nullptr; k = ScriptingClassGetParent(k))
    {
        ScriptingClassGetMethods(k, out);
        if (k == engineObject)
            break;
    }
}

bool ReturnsEnumerator(ScriptingMethodPtr method, ScriptingClassPtr enumerator)
{
    return enumerator != nullptr && ScriptingClassFromType(ScriptingMethodGetReturnType(method)) == enumerator;
}

ScriptMethodEntry MakeEntry(ScriptingMethodPtr method, ScriptingClassPtr enumerator)
{
    ScriptMethodEntry entry;
    entry.method = method;
    entry.flag = method != nullptr && ReturnsEnumerator(method, enumerator) ? ScriptMethodEntry::kReturnsEnumerator : 0;
    return entry;
}

// The script-side name of a message's parameter: the one the message gives, else its native type's.
const char* MessageParameterClassName(const MessageIdentifier& message)
{
    if (message.scriptParameterName != nullptr)
        return message.scriptParameterName;
    if (message.parameterType != nullptr)
        return message.parameterType->className;
    return message.parameterTypeName;
}

bool MessageCarriesParameter(const MessageIdentifier& message)
{
    return message.parameterType != nullptr || message.parameterTypeName != nullptr ||
           message.scriptParameterName != nullptr;
}

bool AcceptsMessageParameter(const MessageIdentifier& message, ScriptingClassPtr parameter)
{
    if (parameter == nullptr)
        return false;
    if (const char* name = MessageParameterClassName(message))
        if (parameter == FindScriptingClass("QuellinEngine.dll", "QuellinEngine", name))
            return true;
    if (parameter == CoreClass("System", "Object"))
        return true;
    const RTTI* type = message.parameterType;
    if (type == nullptr)
        return false;
    if (std::strcmp(type->className, "CodeObject") == 0)
        return true; // managed-object data: any class
    ScriptingManager* manager = GetScriptingManager();
    const RTTI* native = manager ? manager->GetNativeTypeOfScriptingClass(parameter) : nullptr;
    if (native == nullptr)
        return false;
    if (type->persistentTypeID >= kFirstValueTypeID)
        return native == type;
    return native->persistentTypeID < kFirstValueTypeID && RTTI::IsDerivedFrom(type, native);
}

void LogScriptError(const std::string& text, Object* context, uint32_t mode = kScriptErrorMode)
{
    LogMessage(text.c_str(), 0, __FILE__, __LINE__, mode, context ? context->GetInstanceID() : 0);
}
} // namespace

// ---- Life ---------------------------------------------------------------------------------

CodeScriptCache::CodeScriptCache(ScriptingClassPtr klass, int32_t executionOrder)
    : m_RefCount(1)
    , m_Class(klass)
    , m_Methods(kMemScriptManager)
    , m_ScriptType(kScriptTypeNotInitialized)
    , m_ClassKey(klass)
    , m_IsStateMachineBehaviour(0)
    , m_IsSharedBetweenAnimators(0)
    , m_ExecutionOrder(executionOrder)
    , m_CommandListCache(nullptr)
{
}

CodeScriptCache::~CodeScriptCache()
{
    if (ScriptCommandListCache* lists = m_CommandListCache.load(std::memory_order_acquire))
        if (void (*destroyer)(ScriptCommandListCache*) = s_CommandListCacheDestroyer.load(std::memory_order_acquire))
            destroyer(lists);
}

CodeScriptCache* CodeScriptCache::Build(ScriptingClassPtr klass, Object* context, int32_t executionOrder)
{
    void* memory = LabeledNew(sizeof(CodeScriptCache), kMemScriptManager, 16, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    CodeScriptCache* cache = new (memory) CodeScriptCache(klass, executionOrder);
    cache->Initialize(context);
    return cache;
}

CodeScriptCache* CodeScriptCache::BuildClassNotFound(int32_t executionOrder)
{
    void* memory = LabeledNew(sizeof(CodeScriptCache), kMemScriptManager, 16, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    CodeScriptCache* cache = new (memory) CodeScriptCache(nullptr, executionOrder);
    cache->m_ScriptType = kScriptTypeClassNotFound;
    return cache;
}

void CodeScriptCache::Retain()
{
    m_RefCount.fetch_add(1, std::memory_order_relaxed);
    if (CodeManager* manager = GetCodeManager())
        manager->RegisterScriptCache(this);
}

void CodeScriptCache::Release()
{
    // Read before the count drops: once it has, another thread may free the cache.
    const ScriptingClassPtr key = m_ClassKey;
    const int32_t left = m_RefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
    {
        this->~CodeScriptCache();
        LabeledDelete(this, kMemScriptManager);
        return;
    }
    if (key != nullptr)
        if (CodeManager* manager = GetCodeManager())
            manager->ReleaseScriptCacheIfUnused(key, this);
}

bool CodeScriptCache::PublishCommandListCache(ScriptCommandListCache* lists)
{
    ScriptCommandListCache* expected = nullptr;
    return m_CommandListCache.compare_exchange_strong(expected, lists, std::memory_order_acq_rel);
}

void CodeScriptCache::SetCommandListCacheDestroyer(void (*destroyer)(ScriptCommandListCache* lists))
{
    s_CommandListCacheDestroyer.store(destroyer, std::memory_order_release);
}

const ScriptMethodEntry& CodeScriptCache::GetMethod(int32_t slot) const
{
    if (slot < 0 || static_cast<size_t>(slot) >= m_Methods.size())
        return kEmptyEntry;
    return m_Methods[slot];
}

// ---- Build --------------------------------------------------------------------------------

void CodeScriptCache::Initialize(Object* context)
{
    ScriptingClassPtr klass = m_Class;
    if (klass == nullptr)
    {
        m_ScriptType = kScriptTypeMissing;
        return;
    }
    if (ScriptingClassIsAbstract(klass))
    {
        m_ScriptType = kScriptTypeAbstract;
        return;
    }
    if (ScriptingClassIsGeneric(klass) || ScriptingClassIsInflated(klass))
    {
        m_ScriptType = kScriptTypeGeneric;
        return;
    }
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (common.codeBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, common.codeBehaviour))
        m_ScriptType = kScriptTypeBehaviour;
    else if (common.scriptableObject != nullptr && ScriptingClassIsSubclassOf(klass, common.scriptableObject))
        m_ScriptType = kScriptTypeScriptableObject;
    else
    {
        m_ScriptType = kScriptTypeNotDerived;
        return;
    }

    ResolveMethods(context);

    if (ScriptingCallbackHook hook = s_CallbackHook.load(std::memory_order_acquire))
        if (common.rpc != nullptr)
        {
            std::vector<ScriptingMethodPtr> methods;
            CollectMethods(klass, methods);
            const ScriptingClassPtr enumerator = CoreClass("System.Collections", "IEnumerator");
            for (ScriptingMethodPtr method : methods)
                if (ScriptingMethodIsInstance(method) && ScriptingMethodHasAttribute(method, common.rpc))
                    hook(ScriptingMethodGetName(method), MakeEntry(method, enumerator));
        }

    if (GetExecutionOrder() == 0)
        SetExecutionOrder(GetDefaultExecutionOrderFor(GetScriptingAttributeCache(), klass));
    m_IsStateMachineBehaviour =
        common.stateMachineBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, common.stateMachineBehaviour);
    m_IsSharedBetweenAnimators = common.sharedBetweenAnimatorsAttribute != nullptr &&
                                 ScriptingClassHasAttribute(klass, common.sharedBetweenAnimatorsAttribute);
}

void CodeScriptCache::ResolveMethods(Object* context)
{
    const MessageHandler& messages = GetMessageHandler();
    const int32_t messageCount = messages.GetMessageCount();
    m_Methods.resize_initialized(kFirstMessageSlot + messageCount, ScriptMethodEntry());
    MessageHandler::NoteSupportChanged(); // behaviours with this class answer from these entries

    // Later writes win, so walking from the end leaves the first method of each name in
    // collection order: the most derived class's, and within a class the first declared.
    std::vector<ScriptingMethodPtr> methods;
    CollectMethods(m_Class, methods);
    std::map<const char*, ScriptingMethodPtr, NameLess> byName;
    for (size_t i = methods.size(); i-- > 0;)
        if (ScriptingMethodIsInstance(methods[i]))
            byName[ScriptingMethodGetName(methods[i])] = methods[i];

    const std::string className = ClassName(m_Class);
    const ScriptingClassPtr enumerator = CoreClass("System.Collections", "IEnumerator");

    for (int32_t slot = 0; slot < kScriptCallbackSlotCount; ++slot)
    {
        const char* name = GetScriptingCallbackMethodName(slot);
        if (name == nullptr)
            continue;
        auto found = byName.find(name);
        if (found == byName.end())
            continue;
        ScriptingMethodPtr method = found->second;
        if (ScriptCallbackChecker checker = GetScriptingCallbackChecker(slot))
        {
            method = checker(method, m_Class, context);
        }
        else if (ScriptingMethodGetParamCount(method) > 0)
        {
            LogScriptError("Script error (" + className + "): " + name + "() can not take parameters.", context);
            method = nullptr;
        }
        else if (ReturnsEnumerator(method, enumerator))
        {
            if (slot == kSlotStart || slot == kSlotMain)
                method = nullptr; // the coroutine slots take it
            else if (slot != kSlotStartCoroutine && slot != kSlotMainCoroutine)
            {
                LogScriptError("Script error (" + className + "): " + name + "() can not be a coroutine.", context);
                method = nullptr;
            }
        }
        m_Methods[slot] = MakeEntry(method, enumerator);
    }

    for (int32_t id = 0; id < messageCount; ++id)
    {
        const MessageIdentifier message = messages.GetMessage(id);
        if ((message.options & MessageIdentifier::kSendToScripts) == 0 || message.name == nullptr)
            continue;
        auto found = byName.find(message.name);
        if (found == byName.end())
            continue;
        ScriptingMethodPtr method = found->second;
        if (std::strcmp(message.name, kOnLevelWasLoadedName) == 0)
            LogScriptError(std::string(message.name) + " was found on " + className + "\n" +
                               kOnLevelWasLoadedDeprecation,
                           context, kScriptWarningMode);

        const char* rejection = nullptr;
        std::string typeRejection;
        const uint32_t parameterCount = ScriptingMethodGetParamCount(method);
        if (parameterCount > 1)
            rejection = "The message must have 0 or 1 parameters.\n";
        else if (parameterCount == 1 && !MessageCarriesParameter(message))
            rejection = "The message may not have any parameters.\n";
        else if (parameterCount == 1 &&
                 !AcceptsMessageParameter(message, ScriptingClassFromType(ScriptingMethodGetParamType(method, 0))))
        {
            const char* typeName = message.parameterType != nullptr ? message.parameterType->className
                                                                    : MessageParameterClassName(message);
            typeRejection =
                std::string("This message parameter has to be of type: ") + (typeName ? typeName : "") + "\n";
            rejection = typeRejection.c_str();
        }
        if (rejection != nullptr)
        {
            LogScriptError(std::string("Script error: ") + message.name + "\n" + rejection +
                               "The message will be ignored.",
                           context);
            continue;
        }
        m_Methods[kFirstMessageSlot + id] = MakeEntry(method, enumerator);
    }
}

// ---- Lookups ------------------------------------------------------------------------------

ScriptingMethodPtr CodeScriptCache::FindMethod(ScriptingClassPtr klass, const char* name)
{
    return ScriptMethodCache::Get().Find(klass, name);
}

CodeScript* CodeScriptCache::FindByClassName(const int32_t* instanceIDs, size_t count, const char* className)
{
    if (className == nullptr)
        return nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        Object* object = ResolvePPtrInstanceID(instanceIDs[i]);
        if (!IsCodeScriptObject(object))
            continue;
        CodeScript* script = static_cast<CodeScript*>(object);
        if (std::strcmp(script->GetScriptClassName().c_str(), className) == 0)
            return script;
    }
    return nullptr;
}

CodeScriptCache* GetOrBuildScriptCache(ScriptingClassPtr klass, int32_t executionOrder, Object* context)
{
    CodeManager* manager = klass != nullptr ? GetCodeManager() : nullptr;
    if (manager != nullptr)
        if (CodeScriptCache* cache = manager->RetainScriptCache(klass, executionOrder))
            return cache;
    CodeScriptCache* built = CodeScriptCache::Build(klass, context, executionOrder);
    return manager != nullptr ? manager->AdoptScriptCache(built) : built;
}

CodeScript* FindObjectWithScriptClass(const int32_t* instanceIDs, size_t count, ScriptingClassPtr klass)
{
    for (size_t i = 0; i < count; ++i)
    {
        Object* object = ResolvePPtrInstanceID(instanceIDs[i]);
        if (!IsCodeScriptObject(object))
            continue;
        CodeScript* script = static_cast<CodeScript*>(object);
        if (GetCodeScriptClassOfObject(script) == klass)
            return script;
    }
    return nullptr;
}

EngineString GetScriptTypeErrorMessage(int32_t scriptType, const char* className)
{
    const char* format = nullptr;
    switch (scriptType)
    {
        case kScriptTypeMissing: return EngineString("The referenced script on this Behaviour is missing!");
        case kScriptTypeGeneric:
            format = "The class named '%s' is generic. Generic CodeBehaviours are not supported!";
            break;
        case kScriptTypeInterface:
            format = "The class named '%s' is an interface. The script can't be an interface!";
            break;
        case kScriptTypeAbstract:
            format = "The class named '%s' is abstract. The script class can't be abstract!";
            break;
        case kScriptTypeClassNotFound: format = "The class named '%s' does not exist!"; break;
        case kScriptTypeNotDerived:
            format = "The class named '%s' is not derived from CodeBehaviour or ScriptableObject!";
            break;
        case kScriptTypeNotInitialized: format = "The class named '%s' is not yet initialized!"; break;
        default: return EngineString();
    }
    const std::string name = className != nullptr && className[0] != '\0' ? className : "Unknown";
    std::string text = format;
    text.replace(text.find("'%s'"), 4, QuoteForMessage(name, kMessageQuoteLimit, '\''));
    return EngineString(text.c_str(), text.size());
}

void SetScriptingCallbackHook(ScriptingCallbackHook hook)
{
    s_CallbackHook.store(hook, std::memory_order_release);
}

ScriptingObjectPtr InstanceIDToScriptingObject(int32_t instanceID, uint32_t transferFlags)
{
    if ((transferFlags & kTransferLoadedByPersistentManager) == 0)
        return ScriptingObjectFromInstanceID(instanceID);
    if (instanceID == 0)
        return nullptr;
    LockObjectCreation();
    if (Object* object = Object::IDToPointer(instanceID))
    {
        ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(object);
        UnlockObjectCreation();
        return wrapper;
    }
    UnlockObjectCreation();
    PersistentManager* persistent = GetPersistentManagerPtr();
    Object* loaded = persistent != nullptr && instanceID > 0 ? persistent->LoadObjectLocked(instanceID) : nullptr;
    return loaded != nullptr ? GetOrCreateScriptingWrapper(loaded) : nullptr;
}

void SetBehaviourScriptCacheGetter(BehaviourScriptCacheGetter getter)
{
    s_BehaviourCacheGetter.store(getter, std::memory_order_release);
}

CodeScriptCache* GetBehaviourScriptCache(Object* behaviour)
{
    BehaviourScriptCacheGetter getter = s_BehaviourCacheGetter.load(std::memory_order_acquire);
    return behaviour != nullptr && getter != nullptr ? getter(behaviour) : nullptr;
}
