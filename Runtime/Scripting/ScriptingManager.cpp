#include "Runtime/Scripting/ScriptingManager.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogEntry.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingCall.h"

namespace
{
const char kEngineAssembly[] = "QuellinEngine.dll";
const char kCoreAssembly[] = "mscorlib.dll";
// Where the engine's script classes for native classes live, searched in this order.
const char* const kEngineNamespaces[] = {
    "QuellinEngine",    "QuellinEngine.Audio",     "QuellinEngine.Experimental.Director",
    "QuellinEngine.AI", "QuellinEngine.Profiling", "QuellinEngine.VR"};

// "QuellinEngine" matches an image named "QuellinEngine.dll" or "Managed/QuellinEngine.dll".
bool ImageMatches(ScriptingImagePtr image, const char* requested)
{
    const char* name = image ? ScriptingImageGetName(image) : nullptr;
    if (name == nullptr || requested == nullptr)
        return false;
    if (std::strcmp(name, requested) == 0)
        return true;
    const char* slash = std::strrchr(name, '/');
    std::string stem = slash ? slash + 1 : name;
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos)
        stem.erase(dot);
    return stem == requested;
}
} // namespace

// ---- The manager --------------------------------------------------------------------------

ScriptingManager::ScriptingManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_CoreClasses(), m_CodeBehaviourType(nullptr)
{
}

ScriptingManager::~ScriptingManager()
{
    SetStackTraceProvider(nullptr);
}

void ScriptingManager::LoadAssemblies()
{
    m_AssemblyImages.assign(m_AssemblyNames.size(), nullptr);
    ScriptingDomainPtr domain = ScriptingDomainGet();
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
        if (!m_AssemblyNames[i].empty())
            m_AssemblyImages[i] = ScriptingAssemblyOpen(domain, m_AssemblyNames[i].c_str());
}

int ScriptingManager::AssemblyIndex(ScriptingImagePtr image) const
{
    for (size_t i = 0; i < m_AssemblyImages.size(); ++i)
        if (image != nullptr && m_AssemblyImages[i] == image)
            return static_cast<int>(i);
    return -1;
}

ScriptingImagePtr ScriptingManager::GetAssemblyImage(int index) const
{
    return index >= 0 && index < GetAssemblyCount() ? m_AssemblyImages[index] : nullptr;
}

ScriptingClassPtr ScriptingManager::GetClass(const char* assembly, const char* nameSpace, const char* name) const
{
    if (assembly == nullptr || name == nullptr)
        return nullptr;
    if (std::strcmp(assembly, kCoreAssembly) == 0)
        return ScriptingClassFromName(ScriptingGetCorlibImage(), nameSpace, name);
    for (ScriptingImagePtr image : m_AssemblyImages)
        if (ImageMatches(image, assembly))
            if (ScriptingClassPtr klass = ScriptingClassFromName(image, nameSpace, name))
                return klass;
    return nullptr;
}

void ScriptingManager::FillCoreClasses()
{
    ScriptingImagePtr core = ScriptingGetCorlibImage();
    auto system = [core](const char* name) { return ScriptingClassFromName(core, "System", name); };
    auto collections = [core](const char* name) { return ScriptingClassFromName(core, "System.Collections", name); };
    CoreScriptingClasses& c = m_CoreClasses;
    ScriptingClassPtr engineObject = GetCommonScriptingClasses().object;
    c.engineImage = engineObject ? ScriptingClassGetImage(engineObject) : nullptr;
    c.enumClass = system("Enum");
    c.object = system("Object");
    c.string = system("String");
    c.int32 = system("Int32");
    c.single = system("Single");
    c.doubleClass = system("Double");
    c.sbyte = system("SByte");
    c.byte = system("Byte");
    c.charClass = system("Char");
    c.intPtr = system("IntPtr");
    c.uint16 = system("UInt16");
    c.uint32 = system("UInt32");
    c.uint64 = system("UInt64");
    c.int16 = system("Int16");
    c.int64 = system("Int64");
    c.boolean = system("Boolean");
    c.multicastDelegate = system("MulticastDelegate");
    c.dateTime = system("DateTime");
    c.iEnumerator = collections("IEnumerator");
    c.hashtable = collections("Hashtable");
    c.arrayList = collections("ArrayList");
    c.iList = collections("IList");
    c.iDictionary = collections("IDictionary");
    c.iEnumerator_MoveNext = ScriptingClassFindMethod(c.iEnumerator, "MoveNext", -1);
    c.iEnumerator_get_Current = ScriptingClassFindMethod(c.iEnumerator, "get_Current", -1);
    c.iDisposable_Dispose = ScriptingClassFindMethod(system("IDisposable"), "Dispose", -1);
    c.floatArray = c.single ? ScriptingArrayClassGet(c.single, 1) : nullptr;
}

void ScriptingManager::RebuildNativeTypeTables()
{
    m_ClassByRuntimeTypeIndex.clear();
    m_NativeTypeByClass.clear();
    m_CodeBehaviourType = nullptr;
    TypeManager* types = TypeManager::GetPtr();
    if (types == nullptr)
        return;
    ScriptingClassPtr engineObject = GetCommonScriptingClasses().object;
    auto engineClassNamed = [this, engineObject](const char* name) -> ScriptingClassPtr {
        if (engineObject == nullptr || name == nullptr)
            return nullptr;
        for (const char* nameSpace : kEngineNamespaces)
            if (ScriptingClassPtr klass = GetClass(kEngineAssembly, nameSpace, name))
                if (ScriptingClassIsSubclassOf(klass, engineObject))
                    return klass;
        return nullptr;
    };

    dynamic_array<const RTTI*> objectTypes;
    types->FindAllDerivedClasses(TypeOf<Object>(), objectTypes, false);
    m_ClassByRuntimeTypeIndex.assign(types->GetRuntimeTypeCount(), nullptr);
    for (const RTTI* type : objectTypes)
    {
        ScriptingClassPtr own = engineClassNamed(type->className);
        ScriptingClassPtr klass = own;
        for (const RTTI* t = type; klass == nullptr && t != TypeOf<Object>() && t->base != nullptr;)
        {
            t = t->base;
            klass = engineClassNamed(t->className);
        }
        if (type->runtimeTypeIndex < m_ClassByRuntimeTypeIndex.size())
            m_ClassByRuntimeTypeIndex[type->runtimeTypeIndex] = klass;
        if (own != nullptr)
            m_NativeTypeByClass.push_back({own, type});
        if (std::strcmp(type->className, "CodeBehaviour") == 0)
            m_CodeBehaviourType = type;
    }

    ScriptingImagePtr core = ScriptingGetCorlibImage();
    const struct
    {
        ScriptingClassPtr klass;
        const char* nativeName;
    } builtins[] = {
        {GetClass(kEngineAssembly, "QuellinEngine", "Collision"), "Collision"},
        {GetClass(kEngineAssembly, "QuellinEngine", "Collision2D"), "Collision2D"},
        {ScriptingClassFromName(core, "System", "Boolean"), "bool"},
        {ScriptingClassFromName(core, "System", "Int32"), "int"},
        {ScriptingClassFromName(core, "System", "Single"), "float"},
    };
    for (const auto& builtin : builtins)
        if (builtin.klass != nullptr)
            if (const RTTI* type = types->ClassNameToRTTI(builtin.nativeName, false))
                m_NativeTypeByClass.push_back({builtin.klass, type});

    std::stable_sort(m_NativeTypeByClass.begin(), m_NativeTypeByClass.end(),
                     [](const ClassTypePair& a, const ClassTypePair& b) { return a.klass < b.klass; });
    m_NativeTypeByClass.erase(
        std::unique(m_NativeTypeByClass.begin(), m_NativeTypeByClass.end(),
                    [](const ClassTypePair& a, const ClassTypePair& b) { return a.klass == b.klass; }),
        m_NativeTypeByClass.end());
}

ScriptingClassPtr ScriptingManager::GetScriptingClassOfRuntimeTypeIndex(uint32_t runtimeTypeIndex) const
{
    return runtimeTypeIndex < m_ClassByRuntimeTypeIndex.size() ? m_ClassByRuntimeTypeIndex[runtimeTypeIndex] : nullptr;
}

const RTTI* ScriptingManager::GetNativeTypeOfScriptingClass(ScriptingClassPtr klass) const
{
    auto found = std::lower_bound(m_NativeTypeByClass.begin(), m_NativeTypeByClass.end(), klass,
                                  [](const ClassTypePair& pair, ScriptingClassPtr k) { return pair.klass < k; });
    return found != m_NativeTypeByClass.end() && found->klass == klass ? found->type : nullptr;
}

// ---- Lookups ------------------------------------------------------------------------------

ScriptingManager* GetScriptingManager()
{
    return static_cast<ScriptingManager*>(GetGlobalManager(ManagerContext::kCodeManager));
}

ScriptingClassPtr ScriptingManagerGetClass(const ScriptingManager* manager, const char* assembly, const char* nameSpace,
                                           const char* name)
{
    if (manager != nullptr)
        return manager->GetClass(assembly, nameSpace, name);
    // Before the manager exists only the core library is known.
    if (assembly != nullptr && name != nullptr && std::strcmp(assembly, kCoreAssembly) == 0)
        return ScriptingClassFromName(ScriptingGetCorlibImage(), nameSpace, name);
    return nullptr;
}

ScriptingClassPtr FindScriptingClass(const char* assembly, const char* nameSpace, const char* name)
{
    return ScriptingManagerGetClass(GetScriptingManager(), assembly, nameSpace, name);
}

ScriptingClassPtr FindScriptingClassByPath(const char* assembly, const char* nameSpace, const char* name)
{
    if (name == nullptr)
        return nullptr;
    const char* slash = std::strchr(name, '/');
    if (slash == nullptr)
        return FindScriptingClass(assembly, nameSpace, name);
    const std::string outer(name, slash);
    ScriptingClassPtr klass = FindScriptingClass(assembly, nameSpace, outer.c_str());
    std::vector<ScriptingClassPtr> nested;
    for (const char* part = slash + 1; klass != nullptr; part = slash + 1)
    {
        slash = std::strchr(part, '/');
        const std::string inner = slash ? std::string(part, slash) : std::string(part);
        nested.clear();
        ScriptingClassGetNestedTypes(klass, nested);
        ScriptingClassPtr found = nullptr;
        for (ScriptingClassPtr candidate : nested)
            if (inner == ScriptingClassGetName(candidate))
            {
                found = candidate;
                break;
            }
        klass = found;
        if (slash == nullptr)
            break;
    }
    return klass;
}

ScriptingClassPtr FindScriptingClassOrReport(const char* assembly, const char* nameSpace, const char* name)
{
    ScriptingClassPtr klass = FindScriptingClassByPath(assembly, nameSpace, name);
    if (klass == nullptr)
    {
        std::string text = std::string("Unable to find type [") + (assembly ? assembly : "") + "]" +
                           (nameSpace ? nameSpace : "") + "." + (name ? name : "");
        LogErrorMessage(text);
    }
    return klass;
}

ScriptingMethodPtr FindScriptingMethodByPath(const char* assembly, const char* nameSpace, const char* className,
                                             const char* methodName)
{
    ScriptingClassPtr klass = FindScriptingClassByPath(assembly, nameSpace, className);
    return klass ? ScriptingClassFindMethod(klass, methodName, -1) : nullptr;
}

ScriptingMethodPtr FindScriptingMethodByPathOrReport(const char* assembly, const char* nameSpace, const char* className,
                                                     const char* methodName)
{
    ScriptingMethodPtr method = FindScriptingMethodByPath(assembly, nameSpace, className, methodName);
    if (method == nullptr)
    {
        std::string text = std::string("Unable to find method ") + (methodName ? methodName : "") + " in [" +
                           (assembly ? assembly : "") + "]" + (nameSpace ? nameSpace : "") + "." +
                           (className ? className : "");
        LogErrorMessage(text);
    }
    return method;
}

// ---- Attribute queries --------------------------------------------------------------------

namespace
{
ScriptingObjectPtr CallAttributeHelper(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                       ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    if (method == nullptr || klass == nullptr)
        return nullptr;
    ScriptingCall call(method);
    call.Arguments().AddObject(ScriptingClassGetTypeObject(klass));
    return call.Invoke(exception, false);
}
} // namespace

ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(void*, ScriptingClassPtr klass)
{
    ScriptingExceptionPtr exception;
    ScriptingObjectPtr type = CallAttributeHelper(
        GetCommonScriptingClasses().attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, klass, &exception);
    return ScriptingClassFromTypeObject(type);
}

ScriptingArrayPtr GetRequiredComponents(void*, ScriptingClassPtr klass)
{
    ScriptingExceptionPtr exception;
    return CallAttributeHelper(GetCommonScriptingClasses().attributeHelperEngine_GetRequiredComponents, klass,
                               &exception);
}

int32_t GetDefaultExecutionOrderFor(void*, ScriptingClassPtr klass)
{
    ScriptingMethodPtr method = GetCommonScriptingClasses().attributeHelperEngine_GetDefaultExecutionOrderFor;
    if (method == nullptr || klass == nullptr)
        return 0;
    ScriptingCall call(method);
    call.Arguments().AddObject(ScriptingClassGetTypeObject(klass));
    ScriptingExceptionPtr exception = nullptr;
    return call.InvokeInt(&exception, false);
}

// ---- Attached threads ---------------------------------------------------------------------

namespace
{
struct AttachedThread
{
    std::thread::id id;
    ScriptingThreadPtr thread;
    int32_t count;
    bool attachedBefore; // such a thread (the main thread) is never detached by the table
};

constexpr int kMaxAttachedThreads = 4;
std::mutex s_AttachedThreadsMutex; // constant-initialised: usable from any static initialiser
AttachedThread s_AttachedThreads[kMaxAttachedThreads];
} // namespace

ScriptingThreadPtr ScriptingAttachThread(ScriptingDomainPtr domain)
{
    std::lock_guard<std::mutex> lock(s_AttachedThreadsMutex);
    const std::thread::id self = std::this_thread::get_id();
    AttachedThread* free = nullptr;
    for (AttachedThread& entry : s_AttachedThreads)
    {
        if (entry.count > 0 && entry.id == self)
        {
            ++entry.count;
            return entry.thread;
        }
        if (entry.count == 0 && free == nullptr)
            free = &entry;
    }
    if (free == nullptr)
        return nullptr;
    ScriptingThreadPtr current = ScriptingThreadCurrent();
    ScriptingThreadPtr thread = current ? current : ScriptingThreadAttach(domain);
    if (thread == nullptr)
        return nullptr;
    *free = {self, thread, 1, current != nullptr};
    return thread;
}

bool ScriptingDetachCurrentThread()
{
    std::lock_guard<std::mutex> lock(s_AttachedThreadsMutex);
    const std::thread::id self = std::this_thread::get_id();
    for (AttachedThread& entry : s_AttachedThreads)
        if (entry.count > 0 && entry.id == self)
        {
            if (--entry.count == 0)
            {
                if (!entry.attachedBefore)
                    ScriptingThreadDetach(entry.thread);
                entry = AttachedThread();
            }
            return true;
        }
    return false;
}

ScriptingThreadAttachScope::ScriptingThreadAttachScope()
    : m_Attached(ScriptingThreadCurrent() != nullptr), m_AttachedHere(false)
{
    if (!m_Attached)
    {
        m_Attached = ScriptingAttachThread(ScriptingDomainGet()) != nullptr;
        m_AttachedHere = m_Attached;
    }
}

ScriptingThreadAttachScope::~ScriptingThreadAttachScope()
{
    if (m_AttachedHere)
        ScriptingDetachCurrentThread();
}
