#pragma once
// CodeBehaviour (class 114): the native component behind one script component on a game object,
// or behind a script object that lives without one (a scriptable object). It names its script
// (a CodeScript), owns the managed instance of the script's class, shares the class's
// CodeScriptCache, and stores its own fields followed by the fields of the managed instance.
//
//     CodeBehaviour* turret = AddComponent ... ;           // or loaded from a file
//     turret->SetScript(PPtr<CodeScript>(script), nullptr); // binds the class, makes the instance
//     turret->SetEnabled(true);                            // Awake, OnEnable; Start before its first frame
//
// In the frame the behaviour manager, fixed behaviour manager and late behaviour manager call
// Update, FixedUpdate and LateUpdate of the script for every enabled behaviour on an active game
// object, in the execution order of the class; Start runs once, in the first delayed-call pass
// or before the first frame callback, whichever comes first. Every step that runs script code
// checks afterwards whether the script destroyed its own behaviour and stops when it did.
// Main thread only (reading may bind on a loading thread).

#include <cstdint>
#include <memory>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Scripting/ScriptingApi.h"

class CodeScript;
class CodeScriptCache;
struct ScriptMethodEntry;
struct Coroutine;
struct MessageData;

// The behaviour's list of coroutines: a circular doubly linked list through each record's node.
struct CoroutineListNode
{
    CoroutineListNode* previous = nullptr;
    CoroutineListNode* next = nullptr;

    bool IsInList() const { return next != nullptr; }
    void Unlink()
    {
        if (next == nullptr)
            return;
        previous->next = next;
        next->previous = previous;
        previous = next = nullptr;
    }
    // Before `head` (at the end of head's list).
    void InsertBefore(CoroutineListNode& head)
    {
        Unlink();
        previous = head.previous;
        next = &head;
        head.previous->next = this;
        head.previous = this;
    }
};

class IDList;

class CodeBehaviour : public Behaviour
{
    QUELLIN_OBJECT_CLASS(CodeBehaviour, Behaviour)
    // Behaviour's fields, "m_Script" (PPtr<CodeScript>), "m_Name" (string, aligned to 4), then the
    // managed instance's fields when there is one.
    DECLARE_OBJECT_SERIALIZE()
public:
    CodeBehaviour(MemLabelIdentifier label, ObjectCreationMode mode);
    ~CodeBehaviour() override;

    // Object operations.
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    // The script's "Reset", only while the world is not playing.
    void ResetWithScripts() override;
    // The game object's name when attached, else the behaviour's own.
    const char* GetName() const override;
    void SetName(const char* name) override;
    // The stored layout depends on the script.
    bool HasInstanceSpecificLayout() const override { return true; }

    // Component and behaviour operations.
    uint32_t GetSupportedMessages() override;
    // The game object is about to be destroyed: leaves the managers (OnDisable), then the
    // destruction notice (OnDestroy).
    void WillDestroyGameObject() override;
    // Stops every coroutine, then leaves the managers.
    void Deactivate(int32_t mode) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- Script binding ----
    // Binds the script the reference names; `instance` is adopted, null makes a new one. The same
    // identifier again rebuilds nothing.
    void SetScript(const PPtr<CodeScript>& script, ScriptingObjectPtr instance);
    // Binds a class directly (added by class, after loading).
    void SetScriptWithClass(ScriptingClassPtr klass, ScriptingObjectPtr instance);
    // Re-applies the script of `source` after this behaviour's data were replaced.
    void RebindScript(const CodeBehaviour& source);
    void CreateScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance, CodeScript* script);
    void ReleaseScriptInstance();
    void EnsureScriptCache(ScriptingClassPtr klass, CodeScript* script);
    bool IsScriptAllowed(const PPtr<CodeScript>& script) const;
    // Stores the identifier and prepares the instance of the script's class before a read from a
    // file (the read that follows finds the same identifier and keeps the instance). Nothing when
    // the script gives no class yet: the read binds it then.
    void PrepareForRead(int32_t scriptInstanceID, CodeScript* script);

    const PPtr<CodeScript>& GetScript() const { return m_Script; }
    // "Namespace.Class" (the class alone without namespace), from the script when it resolves,
    // else from the cached class; empty without either.
    EngineString GetScriptFullName() const;
    // The class name alone, the same way.
    EngineString GetDebugName() const;
    // The cache's script type; -1 without a cache.
    int32_t GetScriptType() const;
    bool IsScriptableObjectKind() const;
    ScriptingClassPtr GetClass() const;
    CodeScriptCache* GetScriptCache() const { return m_ScriptCache; }
    ScriptingObjectPtr GetInstance() const { return GetCachedScriptObject(); }
    // True while the managed instance exists (scripts may destroy their own behaviour).
    bool HasInstance() const { return GetCachedScriptObject() != nullptr; }
    // The method-table entry of the slot; an empty entry without an instance.
    const ScriptMethodEntry& GetMethod(int32_t slot) const;

    bool GetUseGUILayout() const { return m_UseGUILayout != 0; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use ? 1 : 0; }
    bool IsAwakeCalled() const { return m_AwakeCalled != 0; }
    bool IsStarted() const { return m_Started != 0; }
    bool IsDestroying() const { return m_Destroying != 0; }
    bool IsStateMachineBehaviour() const;

    // ---- Life cycle ----
    void CallAwake();
    // The first method of that name in the class or its bases, called strictly; false when none.
    bool CallByName(const char* name);
    // The delayed-call callback that runs Main and Start.
    static int32_t DelayedStart(Object* object, void* userData);
    // Before an unused script object is unloaded: the disable callbacks of scriptable objects.
    // True when the instance still exists (or there is none to call).
    bool PrepareForUnload();
    // The notice before destruction: OnDisable for scriptable objects, OnDestroy once awake.
    void WillDestroy();
    // Main then Start, once.
    void EnsureStarted();
    // Calls the method strictly (skipped when it takes parameters); true when it threw.
    bool CallMethodStrict(ScriptingMethodPtr method);

    // ---- Immediate-mode GUI ----
    // The GUI call: one OnGUI call for the display's pass (after the start), through the module;
    // true when the event ended used. False without an instance, OnGUI or the module.
    bool DoGUI(int32_t displayIndex, int32_t useGUILayout, int32_t skinMode);
    uint32_t GetGUITargetDisplays() const { return m_GUITargetDisplays; }
    // The control-ID list OnGUI keeps between passes (made on first use).
    IDList& GetGUIIDList();

    // ---- Render hooks ----
    // The render manager's call after a camera's render loop: "OnRenderObject" while the game
    // object is active (the script is started first when it has not been).
    void InvokeRenderObject();
    // Registers the script's "OnRenderImage" as an image filter of the game object's camera, with
    // the opaque and transforms-to-LDR flags of its attributes.
    void RegisterImageEffect();
    // The image filter: "OnRenderImage" with the script wrappers of the two render textures.
    static void RenderImageCallback(Object* behaviour, Object* source, Object* destination);

    // ---- Audio filter ("OnAudioFilterRead", through the audio module) ----
    // The filter's kit unit: made (with the filter) only when the script has "OnAudioFilterRead"
    // and the game object is active in the hierarchy; null without the audio module.
    void* GetOrCreateAudioFilterDSP();
    // The unit of an existing filter, none made; null otherwise.
    void* GetAudioFilterDSP();
    // Sets the unit's bypass when there is (or can be made) a unit.
    void SetAudioFilterBypass(bool bypass);
    void* GetAudioCustomFilter() const { return m_AudioCustomFilter; }

    // ---- Engine messages (the message handler's entry for script behaviours) ----
    // Whether the script has a method for message `messageID` (and an instance to call it on).
    bool WillHandleMessage(int32_t messageID) const;
    // Calls the script's method for the message with the message's data as its argument; a
    // method that returns an enumerator starts a coroutine.
    void HandleMessage(int32_t messageID, MessageData& data);

    // ---- Coroutines ----
    CoroutineListNode& GetCoroutineList() { return m_Coroutines; }
    bool HasCoroutines() const { return m_Coroutines.next != &m_Coroutines; }

    static int32_t ClassID() { return 114; }

private:
    bool InstanceAlive(int32_t instanceID) const;
    void ReportMissingScript() const;
    void Rebuild(ScriptingClassPtr klass, ScriptingObjectPtr instance, CodeScript* script);
    void CallCachedMethod(int32_t slot);
    // One update pass (Update, FixedUpdate or LateUpdate by its cached slot).
    void RunUpdatePass(int32_t slot);
    CodeScript* ResolveScriptNoLoad() const;
    template<class TransferFunction>
    void TransferInstance(TransferFunction& transfer);

    // What the update passes read for every behaviour sits together, so one pass over thousands
    // of behaviours touches as few cache lines of each as it can.
    CodeScriptCache* m_ScriptCache;         // one reference, or null
    const ScriptMethodEntry* m_MethodTable; // the cache's table while an instance exists
    uint32_t m_GUITargetDisplays;
    uint8_t m_AwakeCalled;
    uint8_t m_Started;
    uint8_t m_UseGUILayout;
    uint8_t m_Destroying;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    PPtr<CodeScript> m_Script;
    EngineString m_Name;
    CoroutineListNode m_Coroutines; // list head
    BehaviourListNode m_GUINode;
    std::unique_ptr<IDList> m_GUIIDList;
    BehaviourListNode m_RenderObjectNode;
    // GetSupportedMessages' answer for the class, worked out once from the method table (asked
    // on every activation of the game object, for each of its behaviours): good while the table
    // is m_MessageBitsTable and the messages keep their numbers.
    const ScriptMethodEntry* m_MessageBitsTable;
    uint32_t m_MessageBits;
    uint32_t m_MessageBitsGeneration;
    void* m_AudioCustomFilter = nullptr; // the audio module's filter, owned through the module
};

// Calls `method` of the behaviour's instance with at most one argument, converted to the
// method's parameter as the by-name calls convert; nothing is logged here. Null result when the
// call could not be made (the reason is logged) or returned nothing.
ScriptingObjectPtr InvokeMethodWithArgument(CodeBehaviour& behaviour, ScriptingMethodPtr method,
                                            ScriptingObjectPtr argument, ScriptingExceptionPtr* exception);
// The same, then a coroutine when the method returned an enumerator; an exception is logged
// against the behaviour. The coroutine, or null.
Coroutine* InvokeMethodAndStartCoroutine(CodeBehaviour& behaviour, ScriptingMethodPtr method,
                                         ScriptingObjectPtr argument);

// ---- Invokes: a parameterless method called by name after a delay ----
// Schedules the call (the repeat rate is checked by the caller; 0 calls once).
void InvokeDelayed(CodeBehaviour& behaviour, const char* methodName, float delaySeconds, float repeatRateSeconds);
// Removes the behaviour's invokes of that name (byte-wise), or all of them.
void CancelInvokeByName(CodeBehaviour& behaviour, const char* methodName);
void CancelInvokeAll(CodeBehaviour& behaviour);
bool IsInvokingByName(CodeBehaviour& behaviour, const char* methodName);
bool IsInvokingAll(CodeBehaviour& behaviour);
// False for a repeat rate that is neither 0 nor above 0.00001.
bool IsValidInvokeRepeatRate(float repeatRateSeconds);

// The behaviour when the object is one (class 114 or a subclass), else null.
CodeBehaviour* AsCodeBehaviour(Object* object);

// The object-model hooks of script behaviours: binding on component addition, destruction
// notices, cloning, reading from files and the awake order's cache lookup. The engine start-up
// installs and removes them.
void InstallCodeBehaviourHooks();
void RemoveCodeBehaviourHooks();

// The message handler's entry for script behaviours (the class start-up registers it when the
// messages are already numbered).
void RegisterCodeBehaviourMessageHandlers();

void RegisterClass_CodeBehaviour();
