#include "Runtime/Scripting/CodeBehaviour.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Persistence/SerializedObjectRead.h"
#include "Runtime/Scripting/CodeManager.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/ScriptComponentRules.h"
#include "Runtime/Scripting/ScriptMethodCache.h"
#include "Runtime/Scripting/ScriptingLoadHooks.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/Serialization/ScriptFieldCommandList.h"
#include "Runtime/Scripting/Serialization/ScriptReferenceTransfers.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeConversions.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"

namespace
{
const ScriptMethodEntry kEmptyEntry;

// ECMA-335 element types of the by-name argument conversion.
enum : uint32_t
{
    kTypeBoolean = 2,
    kTypeR8Last = 13,
    kTypeI4 = 8,
    kTypeR4 = 12,
    kTypeR8 = 13,
    kTypeString = 14,
    kTypeValueType = 17,
    kTypeClass = 18,
    kTypeObject = 28,
};

void Log(const char* text, uint32_t mode, int32_t instanceID)
{
    LogMessage(text, 0, __FILE__, __LINE__, mode, instanceID);
}

EngineString FullClassName(ScriptingClassPtr klass)
{
    EngineString name;
    if (klass == nullptr)
        return name;
    const char* nameSpace = ScriptingClassGetNamespace(klass);
    if (nameSpace != nullptr && nameSpace[0] != '\0')
    {
        name.append(nameSpace);
        name.append(".");
    }
    name.append(ScriptingClassGetName(klass));
    return name;
}

bool IsScriptableType(int32_t type)
{
    return type == kScriptTypeScriptableObject || type == kScriptTypeOtherScriptableObject;
}

int32_t ScriptTypeOf(const CodeScript* script)
{
    return script != nullptr ? script->GetScriptType() : -1;
}
} // namespace

namespace
{
bool WillHandleMessage(Component* receiver, int32_t messageID);
void HandleMessage(Component* receiver, int32_t messageID, MessageData& data);

void CodeBehaviourStaticInitialize()
{
    RegisterAllowNameConversion("GUISkin", "customStyles", "m_CustomStyles");
    RegisterAllowNameConversion("CodeBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    // Messages are numbered before the class start-up; a start-up without them (tools, tests)
    // registers later through RegisterCodeBehaviourMessageHandlers.
    if (GetMessageHandler().GetMessageCount() > 0)
        RegisterCodeBehaviourMessageHandlers();
}
} // namespace

IMPLEMENT_OBJECT_CLASS_FULL(CodeBehaviour, 114, "", false, &CodeBehaviourStaticInitialize, nullptr, nullptr)

void RegisterCodeBehaviourMessageHandlers()
{
    GetMessageHandler().RegisterAllMessagesCallback(TypeOf<CodeBehaviour>(), &HandleMessage, &WillHandleMessage);
}

CodeBehaviour::CodeBehaviour(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_ScriptCache(nullptr)
    , m_MethodTable(nullptr)
    , m_GUITargetDisplays(1)
    , m_AwakeCalled(0)
    , m_Started(0)
    , m_UseGUILayout(1)
    , m_Destroying(0)
    , m_UpdateNode(this)
    , m_FixedUpdateNode(this)
    , m_LateUpdateNode(this)
    , m_GUINode(this)
    , m_RenderObjectNode(this)
    , m_MessageBitsTable(nullptr)
    , m_MessageBits(0)
    , m_MessageBitsGeneration(0)
{
    m_Coroutines.previous = m_Coroutines.next = &m_Coroutines;
}

CodeBehaviour::~CodeBehaviour()
{
    // A behaviour freed without its clean-up (never registered) still gives its cache back.
    if (m_ScriptCache != nullptr)
        m_ScriptCache->Release();
    m_Coroutines.previous = m_Coroutines.next = &m_Coroutines;
}

void CodeBehaviour::CleanupBeforeDestroy()
{
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    // Nothing may continue a coroutine of a behaviour that is gone.
    StopAllCoroutines(*this);
    if (m_AudioCustomFilter != nullptr)
    {
        if (IAudio* audio = GetAudioModuleInterface())
            audio->DestroyAudioCustomFilter(m_AudioCustomFilter);
        m_AudioCustomFilter = nullptr;
    }
    ForgetDeferredScriptReferences(GetInstanceID());
    m_MethodTable = nullptr;
    m_MessageBitsTable = nullptr;
    MessageHandler::NoteSupportChanged();
    if (m_ScriptCache != nullptr)
    {
        CodeScriptCache* cache = m_ScriptCache;
        m_ScriptCache = nullptr;
        cache->Release();
    }
    Behaviour::CleanupBeforeDestroy();
}

const char* CodeBehaviour::GetName() const
{
    if (GameObject* gameObject = GetGameObjectPtr())
        return gameObject->GetName();
    return m_Name.c_str();
}

void CodeBehaviour::SetName(const char* name)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

bool CodeBehaviour::IsStateMachineBehaviour() const
{
    return m_ScriptCache != nullptr && m_ScriptCache->IsStateMachineBehaviour();
}

const ScriptMethodEntry& CodeBehaviour::GetMethod(int32_t slot) const
{
    if (m_MethodTable == nullptr || m_ScriptCache == nullptr)
        return kEmptyEntry;
    // The cache's own bounds, read here rather than through its out-of-line look-up: one
    // activation asks for a dozen slots of each behaviour.
    const dynamic_array<ScriptMethodEntry>& methods = m_ScriptCache->GetMethods();
    if (slot < 0 || static_cast<size_t>(slot) >= methods.size())
        return kEmptyEntry;
    return methods.data()[slot];
}

bool CodeBehaviour::InstanceAlive(int32_t instanceID) const
{
    // The script may have destroyed this behaviour (and freed it): ask the registry first.
    return Object::IDToPointer(instanceID) == this && HasInstance();
}

// ---- Serialization ------------------------------------------------------------------------

template<class TransferFunction>
void CodeBehaviour::TransferInstance(TransferFunction& transfer)
{
    ScriptingObjectPtr instance = GetCachedScriptObject();
    if (instance == nullptr || m_ScriptCache == nullptr)
        return;
    ScriptingClassPtr klass = m_ScriptCache->GetClass();
    // Renamed fields ([FormerlySerializedAs]) are registered under the script class's name.
    if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
        transfer.SetCurrentTypeName(ScriptingClassGetName(klass));
    TransferScriptInstance(transfer, instance, klass, m_ScriptCache);
}

template<class TransferFunction>
void CodeBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        PPtr<CodeScript> script = m_Script;
        transfer.Transfer(script, "m_Script");
        if (transfer.IsReadingPPtr() && script != m_Script)
            SetScript(script, nullptr);
        TransferInstance(transfer);
    }
    else if constexpr (TransferFunction::IsReading())
    {
        PPtr<CodeScript> script;
        transfer.Transfer(script, "m_Script");
        transfer.Transfer(m_Name, "m_Name", 1);
        transfer.Align();
        SetScript(script, nullptr);
        TransferInstance(transfer);
        // Fields read earlier in the same load that name this behaviour waited for its script
        // object, which exists only now.
        ResolveDeferredScriptReferences(*this);
    }
    else
    {
        transfer.Transfer(m_Script, "m_Script");
        transfer.Transfer(m_Name, "m_Name", 1);
        transfer.Align();
        TransferInstance(transfer);
    }
}

IMPLEMENT_OBJECT_SERIALIZE(CodeBehaviour)

// ---- Binding ------------------------------------------------------------------------------

CodeScript* CodeBehaviour::ResolveScriptNoLoad() const
{
    if (m_Script.IsNull())
        return nullptr;
    LockObjectCreation();
    Object* object = Object::IDToPointer(m_Script.GetInstanceID());
    UnlockObjectCreation();
    return object != nullptr && object->IsDerivedFrom<CodeScript>() ? static_cast<CodeScript*>(object) : nullptr;
}

EngineString CodeBehaviour::GetScriptFullName() const
{
    if (CodeScript* script = ResolveScriptNoLoad())
        return script->GetFullName();
    return FullClassName(GetClass());
}

EngineString CodeBehaviour::GetDebugName() const
{
    if (CodeScript* script = ResolveScriptNoLoad())
        return script->GetScriptClassName();
    ScriptingClassPtr klass = GetClass();
    return EngineString(klass != nullptr ? ScriptingClassGetName(klass) : "");
}

int32_t CodeBehaviour::GetScriptType() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetScriptType() : -1;
}

bool CodeBehaviour::IsScriptableObjectKind() const
{
    return m_ScriptCache != nullptr && IsScriptableType(m_ScriptCache->GetScriptType());
}

ScriptingClassPtr CodeBehaviour::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetClass() : nullptr;
}

void CodeBehaviour::ReportMissingScript() const
{
    if (GetClass() != nullptr || !IsWorldPlaying())
        return;
    GameObject* gameObject = GetGameObjectPtr();
    const char* name = gameObject != nullptr ? gameObject->GetName() : nullptr;
    Log(FormatString(
            "The referenced script on this Behaviour (Game Object %s) is missing!",
            QuoteForMessage(name != nullptr && name[0] != '\0' ? name : "<null>", kMessageQuoteLimit, '\'').c_str())
            .c_str(),
        kLogModeWarning, GetInstanceID());
}

bool CodeBehaviour::IsScriptAllowed(const PPtr<CodeScript>& reference) const
{
    CodeScript* script = reference.Resolve();
    if (script == nullptr)
        return true;
    const int32_t type = ScriptTypeOf(script);
    if (GetGameObjectPtr() != nullptr)
        return !IsScriptableType(type);
    if (m_Script.Resolve() == nullptr)
        return true;
    if (m_ScriptCache != nullptr && IsScriptableType(m_ScriptCache->GetScriptType()))
        return type != kScriptTypeBehaviour;
    return !IsScriptableType(type);
}

void CodeBehaviour::SetScript(const PPtr<CodeScript>& reference, ScriptingObjectPtr instance)
{
    if (reference == m_Script)
    {
        ReportMissingScript();
        return;
    }
    if (IsScriptAllowed(reference))
    {
        m_Script = reference;
    }
    else
    {
        m_Script = PPtr<CodeScript>();
        // The refused script's class is of no use to this behaviour.
        if (CodeScript* refused = reference.Resolve())
            refused->RebindClass();
    }
    CodeScript* script = m_Script.Resolve();
    Rebuild(GetCodeScriptClassOfObject(script), instance, script);
}

void CodeBehaviour::Rebuild(ScriptingClassPtr klass, ScriptingObjectPtr instance, CodeScript* script)
{
    const bool wasAdded = IsAddedToManager();
    if (wasAdded)
        UpdateManagerMembership(false);
    const int32_t id = GetInstanceID();
    CreateScriptInstance(klass, instance, script);
    if (wasAdded && Object::IDToPointer(id) == this)
        UpdateManagerMembership(GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy());
}

void CodeBehaviour::SetScriptWithClass(ScriptingClassPtr klass, ScriptingObjectPtr instance)
{
    if (klass == nullptr)
    {
        ReportMissingScript();
        return;
    }
    CodeScript* found = nullptr;
    if (CodeManager* manager = GetCodeManager())
    {
        const auto& scripts = manager->GetScripts();
        for (const PPtr<CodeScript>& each : scripts)
        {
            CodeScript* script = each;
            if (script != nullptr && GetCodeScriptClassOfObject(script) == klass)
            {
                found = script;
                break;
            }
        }
    }
    const EngineString className = FullClassName(klass);
    if (found != nullptr)
    {
        const int32_t type = found->GetScriptType();
        if (!IsValidScriptType(type) && type != kScriptTypeNotInitialized)
        {
            Log(FormatString("Instance of %s couldn't be created. The the script class needs to derive from "
                             "ScriptableObject.",
                             className.c_str())
                    .c_str(),
                kLogModeError, GetInstanceID());
        }
        else if (found->GetScriptCache() != nullptr && found->GetScriptCache()->GetClass() != nullptr)
        {
            SetScript(PPtr<CodeScript>(found), instance);
            return;
        }
        else
        {
            Log(FormatString("Instance of %s couldn't be created. All script needs to successfully compile first!",
                             className.c_str())
                    .c_str(),
                kLogModeError, GetInstanceID());
        }
    }
    Rebuild(klass, instance, m_Script.Resolve());
}

void CodeBehaviour::RebindScript(const CodeBehaviour& source)
{
    if (source.m_Script.Resolve() != nullptr)
        SetScript(source.m_Script, nullptr);
    else
        SetScriptWithClass(source.GetClass(), nullptr);
}

void CodeBehaviour::EnsureScriptCache(ScriptingClassPtr klass, CodeScript* script)
{
    if (m_ScriptCache != nullptr)
        return;
    CodeScriptCache* scriptCache = script != nullptr ? script->GetScriptCache() : nullptr;
    if (scriptCache != nullptr && scriptCache->GetClass() == nullptr)
    {
        // A script whose class cannot be found: its own cache tells why.
        scriptCache->Retain();
        m_ScriptCache = scriptCache;
    }
    else if (scriptCache != nullptr)
        m_ScriptCache = GetOrBuildScriptCache(scriptCache->GetClass(), script->GetExecutionOrder(), this);
    else
        m_ScriptCache = GetOrBuildScriptCache(klass, 0, this);
    MessageHandler::NoteSupportChanged();
}

void CodeBehaviour::ReleaseScriptInstance()
{
    if (GetCachedScriptObject() != nullptr)
        SetCachedScriptObject(nullptr);
    m_MethodTable = nullptr;
    m_MessageBitsTable = nullptr;
    MessageHandler::NoteSupportChanged(); // the class this behaviour answered for messages with is let go
    if (m_ScriptCache != nullptr)
    {
        CodeScriptCache* cache = m_ScriptCache;
        m_ScriptCache = nullptr;
        cache->Release();
    }
}

void CodeBehaviour::CreateScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance, CodeScript* script)
{
    ReleaseScriptInstance();
    EnsureScriptCache(klass, script);
    const int32_t type = GetScriptType();
    if (IsWorldPlaying() && !IsValidScriptType(type))
    {
        EngineString name = script != nullptr ? script->GetFullName() : FullClassName(klass);
        Log(GetScriptTypeErrorMessage(type, name.c_str()).c_str(), kLogModeWarning, GetInstanceID());
    }
    if (!IsValidScriptType(type) || (type != kScriptTypeBehaviour && GetGameObjectPtr() != nullptr))
        return;
    m_MethodTable = m_ScriptCache->GetMethods().data();
    m_MessageBitsTable = nullptr;
    MessageHandler::NoteSupportChanged(); // a class bound: its messages are the behaviour's now
    if (instance != nullptr)
    {
        BindScriptingObject(instance, this);
        return;
    }
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr created = ScriptingObjectNewBoundAndConstruct(m_ScriptCache->GetClass(), this, &exception);
    if (created != nullptr && exception != nullptr)
        LogScriptingException(exception, GetInstanceID(), "");
    else if (created == nullptr && IsWorldPlaying())
        Log(FormatString("The script behaviour %s could not be instantiated!",
                         QuoteForMessage(GetScriptFullName().c_str(), kMessageQuoteLimit, '\'').c_str())
                .c_str(),
            kLogModeWarning, GetInstanceID());
}

void CodeBehaviour::PrepareForRead(int32_t scriptInstanceID, CodeScript* script)
{
    // A script that gives no class yet (not loaded, or produced by the same load and not read
    // yet) leaves the binding to the read: taking its identifier now would make the read find
    // the same identifier and keep a behaviour without instance.
    if (GetCodeScriptClassOfObject(script) == nullptr)
        return;
    m_Script = PPtr<CodeScript>(scriptInstanceID);
    if (script != nullptr && !IsScriptAllowed(m_Script))
    {
        m_Script = PPtr<CodeScript>();
        script = nullptr;
    }
    CreateScriptInstance(GetCodeScriptClassOfObject(script), nullptr, script);
}

// ---- Script calls -------------------------------------------------------------------------

bool CodeBehaviour::CallMethodStrict(ScriptingMethodPtr method)
{
    ScriptingObjectPtr instance = GetCachedScriptObject();
    if (method == nullptr || instance == nullptr)
        return false;
    ScriptingCall call(instance, method);
    call.instanceID = GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    call.InvokeChecked(&exception);
    return exception != nullptr;
}

void CodeBehaviour::CallCachedMethod(int32_t slot)
{
    ScriptingMethodPtr method = GetMethod(slot).method;
    ScriptingObjectPtr instance = GetCachedScriptObject();
    if (method == nullptr || instance == nullptr)
        return;
    ScriptingCall call(instance, method);
    call.instanceID = GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception, false);
}

void CodeBehaviour::CallAwake()
{
    const int32_t id = GetInstanceID();
    m_AwakeCalled = 1;
    CallMethodStrict(GetMethod(kSlotInternalAwake).method);
    if (!InstanceAlive(id))
        return;
    // Messages sent by name from Awake are still delivered, with a warning.
    const uint32_t restrictions = SetExecutionRestrictions(GetExecutionRestrictions() | kDisableSendMessage);
    const bool threw = CallMethodStrict(GetMethod(kSlotAwake).method);
    SetExecutionRestrictions(restrictions);
    if (threw && InstanceAlive(id))
        SetEnabled(false);
}

bool CodeBehaviour::CallByName(const char* name)
{
    ScriptingClassPtr klass = GetClass();
    if (klass == nullptr || name == nullptr)
        return false;
    ScriptingMethodPtr method = ScriptingClassFindMethodInHierarchy(klass, name, 4);
    if (method == nullptr)
        return false;
    CallMethodStrict(method);
    return true;
}

void CodeBehaviour::EnsureStarted()
{
    if (m_Started != 0)
        return;
    m_Started = 1;
    const int32_t id = GetInstanceID();
    if (ScriptingMethodPtr main = GetMethod(kSlotMainCoroutine).method)
    {
        InvokeMethodAndStartCoroutine(*this, main, nullptr);
        if (!InstanceAlive(id))
            return;
    }
    if (ScriptingMethodPtr start = GetMethod(kSlotStartCoroutine).method)
        InvokeMethodAndStartCoroutine(*this, start, nullptr);
}

int32_t CodeBehaviour::DelayedStart(Object* object, void*)
{
    if (CodeBehaviour* behaviour = AsCodeBehaviour(object))
        if (behaviour->HasInstance())
            behaviour->EnsureStarted();
    return 1;
}

// ---- Life cycle ---------------------------------------------------------------------------

void CodeBehaviour::AwakeAfterLoad(int32_t mode)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->UpdateSupportedMessages();
    if (!HasInstance())
    {
        Behaviour::AwakeAfterLoad(mode);
        return;
    }
    const int32_t id = GetInstanceID();
    const bool machine = IsStateMachineBehaviour();
    GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && gameObject->IsActiveInHierarchy();
    if ((mode & 16) != 0 && active && !machine)
    {
        CallCachedMethod(kSlotOnDidApplyAnimationProperties);
        if (!InstanceAlive(id))
            return;
    }
    if (!machine && GetEnabled() && active)
    {
        Behaviour::AwakeAfterLoad(mode);
        return;
    }
    const bool a = !machine && m_AwakeCalled == 0 && active;
    const bool b = m_AwakeCalled == 0 && m_ScriptCache != nullptr && !machine && IsScriptableObjectKind();
    bool c = false;
    if (machine && m_AwakeCalled == 0 && (m_ScriptCache->IsSharedBetweenAnimators() || !IsPersistent()))
        c = GetEnabled();
    if (a || b || c)
    {
        CallAwake();
        if (!InstanceAlive(id))
            return;
    }
    if (b || c)
    {
        CallMethodStrict(GetMethod(kSlotOnEnable).method);
        if (!InstanceAlive(id))
            return;
    }
    Behaviour::AwakeAfterLoad(mode);
}

void CodeBehaviour::ResetWithScripts()
{
    if (HasInstance() && !IsWorldPlaying())
        CallByName("Reset");
}

void CodeBehaviour::AddToManager()
{
    if (!HasInstance() || IsStateMachineBehaviour())
        return;
    const int32_t id = GetInstanceID();
    const bool hasStart = !GetMethod(kSlotStartCoroutine).IsEmpty() || !GetMethod(kSlotMainCoroutine).IsEmpty();
    if (hasStart && m_Started == 0)
        if (DelayedCallManager* calls = GetDelayedCallManager())
            calls->CallDelayed(&CodeBehaviour::DelayedStart, id, nullptr, nullptr,
                               DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate |
                                   DelayedCallManager::kRunStartupFrame,
                               -10.0f, 0.0f);
    const int32_t order = m_ScriptCache != nullptr ? m_ScriptCache->GetExecutionOrder() : 0;
    if (BehaviourManagersExist())
    {
        if (!GetMethod(kSlotUpdate).IsEmpty())
            GetBehaviourManager().AppendBehaviour(m_UpdateNode, order);
        if (!GetMethod(kSlotFixedUpdate).IsEmpty())
            GetFixedBehaviourManager().AppendBehaviour(m_FixedUpdateNode, order);
        if (!GetMethod(kSlotLateUpdate).IsEmpty())
            GetLateBehaviourManager().AppendBehaviour(m_LateUpdateNode, order);
    }
    if (!GetMethod(kSlotOnRenderObject).IsEmpty())
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->AddRenderObjectBehaviour(m_RenderObjectNode);
    if (!GetMethod(kSlotOnGUI).IsEmpty())
    {
        if (IIMGUI* gui = GetIMGUIModuleInterface())
        {
            m_GUITargetDisplays = gui->GetGUITargetDisplays(const_cast<void*>(static_cast<const void*>(GetClass())));
            gui->AddGUIBehaviour(m_GUINode);
        }
        else
            PrintConsole(
                "OnGUI function detected on CodeBehaviour, but not called, because IMGUI module is stripped.\n");
    }
    if (m_AwakeCalled == 0)
    {
        CallAwake();
        if (!InstanceAlive(id) || !GetEnabled())
            return;
    }
    if (!GetMethod(kSlotOnEnable).IsEmpty() && GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy())
    {
        CallCachedMethod(kSlotOnEnable);
        if (!InstanceAlive(id) || !GetEnabled())
            return;
    }
    RegisterImageEffect();
    SetAudioFilterBypass(false);
}

void CodeBehaviour::RemoveFromManager()
{
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    if (HasInstance() && !GetMethod(kSlotOnRenderImage).IsEmpty())
        if (Camera* camera = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Camera>() : nullptr)
            camera->RemoveImageFilter(this);
    if (IsStateMachineBehaviour() || !HasInstance())
        return;
    const int32_t id = GetInstanceID();
    if (m_AwakeCalled != 0)
    {
        // A method the script lacks runs nothing that could destroy the behaviour: no check after it.
        if (ScriptingMethodPtr onDisable = GetMethod(kSlotOnDisable).method)
        {
            CallMethodStrict(onDisable);
            if (!InstanceAlive(id))
                return;
        }
        if (ScriptingMethodPtr onDisableInternal = GetMethod(kSlotOnDisableInternal).method)
        {
            CallMethodStrict(onDisableInternal);
            if (!InstanceAlive(id))
                return;
        }
    }
    const bool hasStart = !GetMethod(kSlotStartCoroutine).IsEmpty() || !GetMethod(kSlotMainCoroutine).IsEmpty();
    if (hasStart)
        if (DelayedCallManager* calls = GetDelayedCallManager())
            calls->CancelCallDelayed(id, &CodeBehaviour::DelayedStart, nullptr, nullptr);
    if (HasInstance())
        SetAudioFilterBypass(true);
}

void* CodeBehaviour::GetOrCreateAudioFilterDSP()
{
    IAudio* audio = GetAudioModuleInterface();
    if (audio == nullptr)
        return nullptr;
    if (m_AudioCustomFilter == nullptr)
    {
        if (GetMethod(kSlotOnAudioFilterRead).IsEmpty() || GetGameObjectPtr() == nullptr ||
            !GetGameObject().IsActiveInHierarchy())
            return nullptr;
        m_AudioCustomFilter = audio->CreateAudioCustomFilter(this);
        if (m_AudioCustomFilter == nullptr)
            return nullptr;
    }
    return audio->GetOrCreateCustomFilterDSP(m_AudioCustomFilter);
}

void* CodeBehaviour::GetAudioFilterDSP()
{
    IAudio* audio = GetAudioModuleInterface();
    return audio != nullptr && m_AudioCustomFilter != nullptr ? audio->GetCustomFilterDSP(m_AudioCustomFilter)
                                                              : nullptr;
}

void CodeBehaviour::SetAudioFilterBypass(bool bypass)
{
    IAudio* audio = GetAudioModuleInterface();
    if (audio == nullptr)
        return;
    if (void* dsp = GetOrCreateAudioFilterDSP())
        audio->SetDSPBypass(dsp, bypass);
}

bool CodeBehaviour::DoGUI(int32_t displayIndex, int32_t useGUILayout, int32_t skinMode)
{
    if (!HasInstance() || GetMethod(kSlotOnGUI).IsEmpty())
        return false;
    const int32_t id = GetInstanceID();
    EnsureStarted();
    if (!InstanceAlive(id) || GetMethod(kSlotOnGUI).IsEmpty())
        return false;
    IIMGUI* gui = GetIMGUIModuleInterface();
    if (gui == nullptr)
        return false;
    return gui->DoGUI(displayIndex, GetGUIIDList(), useGUILayout, skinMode,
                      const_cast<void*>(static_cast<const void*>(GetMethod(kSlotOnGUI).method)), id);
}

IDList& CodeBehaviour::GetGUIIDList()
{
    if (!m_GUIIDList)
        m_GUIIDList = std::make_unique<IDList>();
    return *m_GUIIDList;
}

void CodeBehaviour::InvokeRenderObject()
{
    if (!HasInstance())
        return;
    const int32_t id = GetInstanceID();
    EnsureStarted();
    if (!InstanceAlive(id) || GetMethod(kSlotOnRenderObject).IsEmpty())
        return;
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy())
        CallCachedMethod(kSlotOnRenderObject);
}

namespace
{
// The attribute classes are looked up once; a build without them reads every flag as clear.
bool MethodCarries(ScriptingMethodPtr method, const char* attributeName)
{
    ScriptingClassPtr attribute = FindScriptingClassByPath("QuellinEngine.dll", "QuellinEngine", attributeName);
    return attribute != nullptr && ScriptingMethodHasAttribute(method, attribute);
}
} // namespace

void CodeBehaviour::RegisterImageEffect()
{
    ScriptingMethodPtr method = GetMethod(kSlotOnRenderImage).method;
    if (method == nullptr || GetGameObjectPtr() == nullptr)
        return;
    Camera* camera = GetGameObject().QueryComponent<Camera>();
    if (camera == nullptr)
        return;
    Camera::ImageFilter filter;
    filter.owner = this;
    filter.render = &CodeBehaviour::RenderImageCallback;
    filter.transformsToLDR = MethodCarries(method, "ImageEffectTransformsToLDR");
    filter.afterOpaque = MethodCarries(method, "ImageEffectOpaque");
    camera->AddImageFilter(filter);
}

void CodeBehaviour::RenderImageCallback(Object* object, Object* source, Object* destination)
{
    auto* behaviour = static_cast<CodeBehaviour*>(object);
    if (behaviour == nullptr || behaviour->IsStateMachineBehaviour() || !behaviour->HasInstance())
        return;
    const int32_t id = behaviour->GetInstanceID();
    behaviour->EnsureStarted();
    if (!behaviour->InstanceAlive(id))
        return;
    ScriptingMethodPtr method = behaviour->GetMethod(kSlotOnRenderImage).method;
    if (method == nullptr)
        return;
    ScriptingCall call(behaviour->GetCachedScriptObject(), method);
    call.instanceID = id;
    call.Arguments().AddObject(source != nullptr ? GetOrCreateScriptingWrapper(source) : nullptr);
    call.Arguments().AddObject(destination != nullptr ? GetOrCreateScriptingWrapper(destination) : nullptr);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception, false);
}

void CodeBehaviour::Deactivate(int32_t mode)
{
    StopAllCoroutines(*this);
    Behaviour::Deactivate(mode);
}

void CodeBehaviour::RunUpdatePass(int32_t slot)
{
    // The hot path of every frame: the method comes straight from the shared table (it is not
    // looked up again) and the call skips the general call record; the checks stay the same.
    if (IsStateMachineBehaviour() || !HasInstance())
        return;
    // A behaviour whose Start has not run yet starts first; Start may destroy it.
    if (m_Started == 0)
    {
        const int32_t id = GetInstanceID();
        EnsureStarted();
        if (!InstanceAlive(id))
            return;
    }
    const ScriptMethodEntry* table = m_MethodTable;
    ScriptingObjectPtr instance = GetCachedScriptObject();
    if (table == nullptr || instance == nullptr)
        return;
    ScriptingMethodPtr method = table[slot].method;
    if (method == nullptr)
        return;
    // While the managers hold the behaviour its game object is active: deactivation takes it out
    // of them before any pass goes on. Only a call from elsewhere needs to ask the game object.
    if (!IsAddedToManager())
    {
        GameObject* gameObject = GetGameObjectPtr();
        if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
            return;
    }
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvokeMethod(method, instance, nullptr, 0, &exception, false);
    if (exception != nullptr)
        LogScriptingException(exception, GetInstanceID(), nullptr);
}

void CodeBehaviour::Update()
{
    RunUpdatePass(kSlotUpdate);
}

void CodeBehaviour::FixedUpdate()
{
    RunUpdatePass(kSlotFixedUpdate);
}

void CodeBehaviour::LateUpdate()
{
    RunUpdatePass(kSlotLateUpdate);
}

void CodeBehaviour::WillDestroy()
{
    if (m_Destroying != 0)
    {
        Log("DestroyImmediate should not be called on the same game object when destroying a CodeBehaviour",
            kLogModeError, GetInstanceID());
        return;
    }
    m_Destroying = 1;
    if (!HasInstance() || m_AwakeCalled == 0)
        return;
    const int32_t id = GetInstanceID();
    if (IsScriptableObjectKind())
    {
        CallMethodStrict(GetMethod(kSlotOnDisable).method);
        if (!InstanceAlive(id))
            return;
        CallMethodStrict(GetMethod(kSlotOnDisableInternal).method);
        if (!InstanceAlive(id))
            return;
    }
    CallMethodStrict(GetMethod(kSlotOnDestroy).method);
}

void CodeBehaviour::WillDestroyGameObject()
{
    // The game object goes with its whole hierarchy: the behaviour leaves its managers first, so
    // that OnDisable comes before OnDestroy, as when it is destroyed on its own.
    const int32_t id = GetInstanceID();
    if (IsAddedToManager())
    {
        StopAllCoroutines(*this);
        UpdateManagerMembership(false);
        if (Object::IDToPointer(id) != this)
            return;
    }
    WillDestroy();
}

bool CodeBehaviour::PrepareForUnload()
{
    if (ResolveScriptNoLoad() == nullptr || !HasInstance())
        return true;
    const bool machine = IsStateMachineBehaviour();
    const bool scriptable = IsScriptableObjectKind() && !machine;
    const bool sharedMachine = machine && (m_ScriptCache->IsSharedBetweenAnimators() || !IsPersistent());
    if (scriptable || sharedMachine)
    {
        const int32_t id = GetInstanceID();
        CallMethodStrict(GetMethod(kSlotOnDisable).method);
        if (!InstanceAlive(id))
            return false;
        CallMethodStrict(GetMethod(kSlotOnDisableInternal).method);
        if (!InstanceAlive(id))
            return false;
    }
    return HasInstance();
}

// ---- Messages -----------------------------------------------------------------------------

uint32_t CodeBehaviour::GetSupportedMessages()
{
    if (!HasInstance())
        return 0;
    // Without a table every entry is empty.
    if (m_MethodTable == nullptr || m_ScriptCache == nullptr)
        return 0;
    // Asked whenever a component comes or goes on the game object and whenever one of its
    // behaviours wakes (a pooled object's every switch on): the answer depends only on the
    // class's table and the messages' numbers, so it is worked out once.
    const uint32_t generation = MessageHandler::GetNumberingGeneration();
    if (m_MessageBitsTable == m_MethodTable && m_MessageBitsGeneration == generation)
        return m_MessageBits;
    const MessageHandler& handler = GetMessageHandler();
    auto has = [&](const MessageIdentifier& message) {
        const int32_t messageID = message.messageID >= 0 ? message.messageID : handler.MessageNameToID(message.name);
        return messageID >= 0 && !GetMethod(CodeScriptCache::kFirstMessageSlot + messageID).IsEmpty();
    };
    uint32_t bits = 0;
    if (has(kOnCollisionStay))
        bits |= 1;
    if (has(kOnCollisionEnter) || has(kOnCollisionExit))
        bits |= 2;
    if (has(kOnWillRenderObject))
        bits |= 16;
    if (has(kOnAnimatorMove))
        bits |= 64;
    if (has(kOnAnimatorIK))
        bits |= 128;
    if (has(kOnCollisionEnter2D) || has(kOnCollisionExit2D) || has(kOnCollisionStay2D))
        bits |= 256;
    if (has(kOnTriggerStay))
        bits |= 512;
    m_MessageBitsTable = m_MethodTable;
    m_MessageBits = bits;
    m_MessageBitsGeneration = generation;
    return bits;
}

bool CodeBehaviour::WillHandleMessage(int32_t messageID) const
{
    return HasInstance() && !GetMethod(CodeScriptCache::kFirstMessageSlot + messageID).IsEmpty();
}

void CodeBehaviour::HandleMessage(int32_t messageID, MessageData& data)
{
    const ScriptMethodEntry& entry = GetMethod(CodeScriptCache::kFirstMessageSlot + messageID);
    if (IsStateMachineBehaviour() || !HasInstance() || entry.IsEmpty())
        return;
    const MessageHandler& handler = GetMessageHandler();
    const MessageIdentifier* message = nullptr;
    for (MessageIdentifier::ListNode* node = MessageIdentifier::GetGlobalList(); node != nullptr; node = node->next)
        if (node->message->messageID == messageID)
            message = node->message;
    if (!GetEnabled() && message != nullptr && (message->options & MessageIdentifier::kDontSendToDisabled))
        return;
    ScriptingMethodPtr method = entry.method;
    const int32_t id = GetInstanceID();
    ScriptingCall call(GetInstance(), method);
    call.instanceID = id;
    const RTTI* type = data.type != nullptr ? data.type : handler.GetMessageParameterType(messageID);
    const char* typeName = type != nullptr      ? type->className
                           : message != nullptr ? message->parameterTypeName
                                                : nullptr;
    if (typeName != nullptr && ScriptingMethodGetParamCount(method) > 0)
    {
        if (std::strcmp(typeName, "int") == 0)
            call.Arguments().AddInt(data.GetInt());
        else if (std::strcmp(typeName, "float") == 0)
            call.Arguments().AddFloat(data.GetFloat());
        else if (std::strcmp(typeName, "bool") == 0)
            call.Arguments().AddBool(data.GetBool());
        else if (std::strcmp(typeName, "CodeObject") == 0)
        {
            ScriptingObjectPtr object = static_cast<ScriptingObjectPtr>(data.scriptObject);
            ScriptingTypePtr parameter = ScriptingMethodGetParamType(method, 0);
            ScriptingClassPtr expected = parameter != nullptr ? ScriptingClassFromType(parameter) : nullptr;
            ScriptingClassPtr actual = object != nullptr ? ScriptingObjectGetClass(object) : nullptr;
            if (expected != nullptr && actual != nullptr && actual != expected &&
                !ScriptingClassIsSubclassOf(actual, expected))
            {
                Log(FormatString("%s couldn't be called because the expected parameter %s doesn't match %s.",
                                 ScriptingMethodGetName(method), ScriptingClassGetName(expected),
                                 ScriptingClassGetName(actual))
                        .c_str(),
                    kLogModeError, id);
                return;
            }
            call.Arguments().AddObject(object);
        }
        else if (std::strcmp(typeName, "Collision") == 0)
        {
            // The data is the physics' collision record; each receiver gets an object of its own.
            IPhysics* physics = GetPhysicsModuleInterface();
            const CollisionRecord* record = reinterpret_cast<const CollisionRecord*>(data.data);
            call.Arguments().AddObject(physics != nullptr && record != nullptr
                                           ? static_cast<ScriptingObjectPtr>(physics->ToScriptCollision(*record))
                                           : nullptr);
        }
        else if (std::strcmp(typeName, "Collision2D") == 0)
        {
            // The 2D listener's record, its side-A flag naming the receiving side.
            IPhysics2D* physics2D = GetPhysics2DInterface();
            const Collision2DRecord* record = reinterpret_cast<const Collision2DRecord*>(data.data);
            call.Arguments().AddObject(physics2D != nullptr && record != nullptr
                                           ? static_cast<ScriptingObjectPtr>(physics2D->ConvertCollision(*record))
                                           : nullptr);
        }
        else
        {
            call.Arguments().AddObject(GetOrCreateScriptingWrapper(data.GetObject<Object>()));
        }
    }
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception, false);
    if (result != nullptr && exception == nullptr && InstanceAlive(id))
        StartCoroutineFromResult(*this, method, result);
}

namespace
{
bool WillHandleMessage(Component* receiver, int32_t messageID)
{
    return static_cast<CodeBehaviour*>(receiver)->WillHandleMessage(messageID);
}

void HandleMessage(Component* receiver, int32_t messageID, MessageData& data)
{
    static_cast<CodeBehaviour*>(receiver)->HandleMessage(messageID, data);
}
} // namespace

// ---- Calls by name ------------------------------------------------------------------------

namespace
{
// What a call by name needs to know of its method's parameters, kept per thread for the last few
// methods: a message sent every frame asks the same method the same questions, and the answers
// took longer than the call. An entry counts only under the method cache's generation it was
// made in (methods go when the cache is emptied, and their addresses may come back).
struct ParameterPlan
{
    ScriptingMethodPtr method = nullptr;
    uint32_t generation = 0;
    uint32_t count = 0;
    uint32_t code = 0;                          // the first parameter's type code
    ScriptingClassPtr parameterClass = nullptr; // its class (element class for arrays)
    bool byRef = false;
    bool passesExactClass = false; // an argument of exactly that class goes through as it is
};

const ParameterPlan& PlanOf(ScriptingMethodPtr method)
{
    constexpr size_t kPlans = 16;
    thread_local ParameterPlan plans[kPlans];
    const uint32_t generation = ScriptMethodCache::Get().GetGeneration();
    ParameterPlan& plan = plans[(reinterpret_cast<uintptr_t>(method) >> 4) % kPlans];
    if (plan.method == method && plan.generation == generation)
        return plan;
    plan.method = method;
    plan.generation = generation;
    plan.count = ScriptingMethodGetParamCount(method);
    plan.code = 0;
    plan.parameterClass = nullptr;
    plan.byRef = false;
    plan.passesExactClass = false;
    if (plan.count >= 1)
    {
        ScriptingTypePtr parameter = ScriptingMethodGetParamType(method, 0);
        plan.code = ScriptingTypeGetTypeCode(parameter);
        plan.parameterClass = ScriptingTypeGetClassOrElementClass(parameter);
        plan.byRef = ScriptingTypeIsByRef(parameter);
        plan.passesExactClass = (plan.code >= kTypeBoolean && plan.code <= kTypeR8Last) || plan.code == kTypeString ||
                                plan.code == kTypeObject || plan.code == kTypeValueType || plan.code == kTypeClass;
    }
    return plan;
}

// A value box handed to a by-reference parameter is a copy: what the method writes stays out of
// the sender's box (which may be one shared by many messages).
ScriptingObjectPtr ArgumentFor(const ParameterPlan& plan, ScriptingObjectPtr argument, ScriptingClassPtr argumentClass)
{
    if (!plan.byRef || argument == nullptr)
        return argument;
    const uint32_t code = ScriptingTypeGetTypeCode(ScriptingClassGetType(argumentClass));
    if ((code >= kTypeBoolean && code <= kTypeR8Last) || code == kTypeValueType)
        return ScriptingValueBox(argumentClass, ScriptingObjectUnbox(argument));
    return argument;
}
} // namespace

ScriptingObjectPtr InvokeMethodWithArgument(CodeBehaviour& behaviour, ScriptingMethodPtr method,
                                            ScriptingObjectPtr argument, ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    const ParameterPlan& plan = PlanOf(method);
    const uint32_t count = plan.count;
    if (count >= 1 && (argument == nullptr || count > 1))
    {
        const char* name = ScriptingMethodGetName(method);
        const EngineString debugName = behaviour.GetDebugName();
        std::string text = FormatString("Failed to call function %s of class %s\n", name, debugName.c_str());
        if (argument == nullptr)
            text += FormatString("Calling function %s with no parameters but the function requires %d.", name, count);
        else
            text += FormatString("Calling function %s with 1 parameter but the function requires %d.", name, count);
        LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, behaviour.GetInstanceID());
        return nullptr;
    }
    if (count == 1)
    {
        ScriptingClassPtr argumentClass = ScriptingObjectGetClass(argument);
        // The usual message: an argument of exactly the parameter's class, handed over as it is
        // (boxed values reach the method as their values).
        if (argumentClass == plan.parameterClass && plan.passesExactClass)
        {
            ScriptingObjectPtr passed = ArgumentFor(plan, argument, argumentClass);
            return ScriptingInvokeMethod(method, behaviour.GetInstance(), reinterpret_cast<void**>(&passed), 1,
                                         exception, true);
        }
        ScriptingCall call(behaviour.GetInstance(), method);
        call.instanceID = behaviour.GetInstanceID();
        call.logException = 0;
        const uint32_t code = plan.code;
        ScriptingClassPtr parameterClass = plan.parameterClass;
        const uint32_t argumentCode = ScriptingTypeGetTypeCode(ScriptingClassGetType(argumentClass));
        bool added = false;
        if (code >= kTypeBoolean && code <= kTypeR8Last)
        {
            if (argumentCode == code)
            {
                call.Arguments().AddObject(ArgumentFor(plan, argument, argumentClass));
                added = true;
            }
            else
            {
                const void* raw = ScriptingObjectUnbox(argument);
                double value = 0;
                bool convertible = false;
                if (argumentCode == kTypeR8 && (code == kTypeR4 || code == kTypeI4))
                {
                    std::memcpy(&value, raw, sizeof(double));
                    convertible = true;
                }
                else if (argumentCode == kTypeR4 && (code == kTypeR8 || code == kTypeI4))
                {
                    float f;
                    std::memcpy(&f, raw, sizeof(float));
                    value = f;
                    convertible = true;
                }
                else if (argumentCode == kTypeI4 && (code == kTypeR8 || code == kTypeR4))
                {
                    int32_t i;
                    std::memcpy(&i, raw, sizeof(int32_t));
                    value = i;
                    convertible = true;
                }
                if (convertible)
                {
                    if (code == kTypeR8)
                        call.Arguments().AddObject(ScriptingValueBox(parameterClass, &value));
                    else if (code == kTypeR4)
                    {
                        const float f = static_cast<float>(value);
                        call.Arguments().AddObject(ScriptingValueBox(parameterClass, &f));
                    }
                    else
                    {
                        // Truncated toward zero; values outside the range of int have no meaning here.
                        const int32_t i =
                            std::isfinite(value) && std::fabs(value) < 2147483648.0 ? static_cast<int32_t>(value) : 0;
                        call.Arguments().AddObject(ScriptingValueBox(parameterClass, &i));
                    }
                    added = true;
                }
            }
        }
        else if (code == kTypeString)
        {
            if (argumentCode == kTypeString)
            {
                call.Arguments().AddObject(argument);
                added = true;
            }
        }
        else if (code == kTypeObject)
        {
            call.Arguments().AddObject(argument);
            added = true;
        }
        else if (code == kTypeValueType)
        {
            if (argumentClass == parameterClass)
            {
                call.Arguments().AddObject(ArgumentFor(plan, argument, argumentClass));
                added = true;
            }
        }
        else if (code == kTypeClass)
        {
            if (argumentClass == parameterClass || ScriptingClassIsSubclassOf(argumentClass, parameterClass))
            {
                call.Arguments().AddObject(argument);
                added = true;
            }
        }
        if (!added)
        {
            const CommonScriptingClasses& common = GetCommonScriptingClasses();
            ScriptingCall member(common.setupCoroutine_InvokeMember);
            member.instanceID = behaviour.GetInstanceID();
            member.logException = 0;
            member.Arguments().AddObject(behaviour.GetInstance());
            member.Arguments().AddString(ScriptingMethodGetName(method));
            member.Arguments().AddObject(argument);
            return member.Invoke(exception, false);
        }
        // Boxed values reach the method as their values.
        return call.Invoke(exception, true);
    }
    ScriptingCall call(behaviour.GetInstance(), method);
    call.instanceID = behaviour.GetInstanceID();
    call.logException = 0;
    return call.Invoke(exception, false);
}

Coroutine* InvokeMethodAndStartCoroutine(CodeBehaviour& behaviour, ScriptingMethodPtr method,
                                         ScriptingObjectPtr argument)
{
    const int32_t id = behaviour.GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeMethodWithArgument(behaviour, method, argument, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, id, "");
        return nullptr;
    }
    if (result == nullptr || Object::IDToPointer(id) != &behaviour || !behaviour.HasInstance())
        return nullptr;
    return StartCoroutineFromResult(behaviour, method, result);
}

// ---- Invokes ------------------------------------------------------------------------------

namespace
{
int32_t InvokeByName(Object* object, void* userData)
{
    CodeBehaviour* behaviour = AsCodeBehaviour(object);
    const char* name = static_cast<const char*>(userData);
    if (behaviour == nullptr || !behaviour->HasInstance() || behaviour->GetClass() == nullptr)
        return 1;
    if (ScriptingMethodPtr method =
            ScriptingClassFindMethodInHierarchy(behaviour->GetClass(), name, kScriptingSearchNoParameters))
        behaviour->CallMethodStrict(method);
    return 1;
}

void FreeName(void* userData)
{
    std::free(userData);
}

bool SameName(void* userData, void* matchData)
{
    return std::strcmp(static_cast<const char*>(userData), static_cast<const char*>(matchData)) == 0;
}
} // namespace

bool IsValidInvokeRepeatRate(float repeatRateSeconds)
{
    return repeatRateSeconds == 0.0f || repeatRateSeconds > 0.00001f;
}

void InvokeDelayed(CodeBehaviour& behaviour, const char* methodName, float delaySeconds, float repeatRateSeconds)
{
    DelayedCallManager* calls = GetDelayedCallManager();
    if (calls == nullptr || methodName == nullptr)
        return;
    const size_t length = std::strlen(methodName) + 1;
    char* copy = static_cast<char*>(std::malloc(length));
    if (copy == nullptr)
        return;
    std::memcpy(copy, methodName, length);
    calls->CallDelayed(&InvokeByName, behaviour.GetInstanceID(), copy, &FreeName,
                       DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate, delaySeconds,
                       repeatRateSeconds);
}

void CancelInvokeByName(CodeBehaviour& behaviour, const char* methodName)
{
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelCallDelayed(behaviour.GetInstanceID(), &InvokeByName, &SameName, const_cast<char*>(methodName));
}

void CancelInvokeAll(CodeBehaviour& behaviour)
{
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelCallDelayed(behaviour.GetInstanceID(), &InvokeByName, nullptr, nullptr);
}

bool IsInvokingByName(CodeBehaviour& behaviour, const char* methodName)
{
    DelayedCallManager* calls = GetDelayedCallManager();
    return calls != nullptr &&
           calls->HasDelayedCall(behaviour.GetInstanceID(), &InvokeByName, &SameName, const_cast<char*>(methodName));
}

bool IsInvokingAll(CodeBehaviour& behaviour)
{
    DelayedCallManager* calls = GetDelayedCallManager();
    return calls != nullptr && calls->HasDelayedCall(behaviour.GetInstanceID(), &InvokeByName, nullptr, nullptr);
}

CodeBehaviour* AsCodeBehaviour(Object* object)
{
    return object != nullptr && object->IsDerivedFrom<CodeBehaviour>() ? static_cast<CodeBehaviour*>(object) : nullptr;
}

// ---- Hooks --------------------------------------------------------------------------------

namespace
{
void AssignScript(Component& component, CodeScript* script, ScriptingClassPtr klass)
{
    CodeBehaviour* behaviour = AsCodeBehaviour(&component);
    if (behaviour == nullptr)
        return;
    if (script != nullptr)
        behaviour->SetScript(PPtr<CodeScript>(script), nullptr);
    else
        behaviour->SetScriptWithClass(klass, nullptr);
}

bool IsBeingDestroyed(const Component& component)
{
    const CodeBehaviour* behaviour = AsCodeBehaviour(const_cast<Component*>(&component));
    return behaviour != nullptr && behaviour->IsDestroying();
}

void BeforeDestroy(Component& component)
{
    if (CodeBehaviour* behaviour = AsCodeBehaviour(&component))
        behaviour->WillDestroy();
}

void TakeOverScript(Object& source, Object& copy)
{
    CodeBehaviour* from = AsCodeBehaviour(&source);
    CodeBehaviour* to = AsCodeBehaviour(&copy);
    if (from != nullptr && to != nullptr)
        to->RebindScript(*from);
}

void PrepareBehaviourForRead(Object* object, int32_t scriptInstanceID, Object* script)
{
    if (CodeBehaviour* behaviour = AsCodeBehaviour(object))
        behaviour->PrepareForRead(scriptInstanceID, script != nullptr && script->IsDerivedFrom<CodeScript>()
                                                        ? static_cast<CodeScript*>(script)
                                                        : nullptr);
}

// The script named in the layout-mismatch error of a file read.
bool ScriptNameOfBehaviour(Object& object, EngineString& outName)
{
    CodeBehaviour* behaviour = AsCodeBehaviour(&object);
    if (behaviour == nullptr)
        return false;
    outName = behaviour->GetScriptFullName();
    return !outName.empty();
}

CodeScriptCache* CacheOfBehaviour(Object* object)
{
    CodeBehaviour* behaviour = AsCodeBehaviour(object);
    return behaviour != nullptr ? behaviour->GetScriptCache() : nullptr;
}

void InvokeRenderObjectOf(Behaviour& behaviour)
{
    static_cast<CodeBehaviour&>(behaviour).InvokeRenderObject();
}

const ScriptBehaviourHooks kBehaviourHooks = {&AssignScript, &IsBeingDestroyed, &BeforeDestroy};
const CloneObjectScriptingHooks kCloneHooks = {&TakeOverScript};
} // namespace

void InstallCodeBehaviourHooks()
{
    SetScriptBehaviourHooks(&kBehaviourHooks);
    SetCloneObjectScriptingHooks(&kCloneHooks);
    SetBehaviourReadPreparation(&PrepareBehaviourForRead);
    SetBehaviourScriptCacheGetter(&CacheOfBehaviour);
    SetSerializedScriptNameFunction(&ScriptNameOfBehaviour);
    RenderManager::SetRenderObjectInvoker(&InvokeRenderObjectOf);
}

void RemoveCodeBehaviourHooks()
{
    SetScriptBehaviourHooks(nullptr);
    SetCloneObjectScriptingHooks(nullptr);
    SetBehaviourReadPreparation(nullptr);
    SetBehaviourScriptCacheGetter(nullptr);
    SetSerializedScriptNameFunction(nullptr);
    RenderManager::SetRenderObjectInvoker(nullptr);
}
