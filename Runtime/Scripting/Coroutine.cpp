#include "Runtime/Scripting/Coroutine.h"

#include <cmath>
#include <cstring>

#include "Runtime/Assets/Loading/AsyncOperation.h"
#include "Runtime/Assets/WebRequest/WWW.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptRecordField.h"

namespace
{
// How many steps may run inside one another when coroutines resume each other at once. Deeper
// resumes are left to the next frame: a chain of any length then costs frames, never stack.
constexpr int32_t kMaxNestedRuns = 32;

int32_t s_RunDepth = 0;
int32_t s_LiveCount = 0;

void Log(const std::string& text, uint32_t mode, int32_t instanceID)
{
    LogMessage(text.c_str(), 0, __FILE__, __LINE__, mode, instanceID);
}

// System.Collections.IEnumerator and its two methods, looked up once in the core library; and
// the script runtime's iterator class (the enumerator of every method that yields) with the
// field its get_Current returns.
struct EnumeratorMethods
{
    ScriptingClassPtr klass = nullptr;
    ScriptingMethodPtr moveNext = nullptr;
    ScriptingMethodPtr current = nullptr;
    ScriptingClassPtr iterator = nullptr;
    int32_t iteratorCurrentOffset = -1; // of the field its get_Current returns, from the object's start
};

const EnumeratorMethods& Enumerator()
{
    static EnumeratorMethods methods;
    if (methods.klass == nullptr)
    {
        methods.klass = ScriptingClassFromName(ScriptingGetCorlibImage(), "System.Collections", "IEnumerator");
        if (methods.klass != nullptr)
        {
            methods.moveNext = ScriptingClassFindMethod(methods.klass, "MoveNext", 0);
            methods.current = ScriptingClassFindMethod(methods.klass, "get_Current", 0);
        }
        methods.iterator = ScriptingClassFromName(ScriptingGetCorlibImage(), "", "CoroutineEnumerator");
        if (methods.iterator != nullptr)
        {
            if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(methods.iterator, "current_"))
                methods.iteratorCurrentOffset = ScriptingFieldGetOffset(field);
        }
    }
    return methods;
}

bool DerivesFrom(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass != nullptr && base != nullptr && (klass == base || ScriptingClassIsSubclassOf(klass, base));
}

Coroutine* FromNode(CoroutineListNode* node)
{
    return reinterpret_cast<Coroutine*>(node);
}

void Free(Coroutine* coroutine)
{
    delete coroutine;
    --s_LiveCount;
}

void Schedule(Coroutine* coroutine, uint32_t mode, float delay)
{
    DelayedCallManager* calls = GetDelayedCallManager();
    if (calls == nullptr || coroutine->behaviour == nullptr)
        return;
    ++coroutine->refCount;
    calls->CallDelayed(&Coroutine::Continue, coroutine->behaviourID, coroutine, &Coroutine::Release, mode, delay, 0.0f);
}

// An asynchronous operation's completion continues the coroutine that yielded it.
void ContinueAfterOperation(Object* owner, void* userData)
{
    Coroutine::Continue(owner, userData);
}

// A coroutine waiting for a download: checked once per frame until the request is done.
struct WWWWait
{
    WWW* request;
    Coroutine* coroutine;
};

bool IsWWWWait(void* userData, void* matchData)
{
    return userData == matchData;
}

int32_t CheckWWWWait(Object* object, void* userData)
{
    WWWWait* wait = static_cast<WWWWait*>(userData);
    if (wait->request == nullptr || wait->request->IsDone())
    {
        Coroutine::Continue(object, wait->coroutine);
        // Frees the record: the request's count drops and the coroutine's reference goes back.
        GetDelayedCallManager()->CancelCallDelayed(wait->coroutine->behaviourID, &CheckWWWWait, &IsWWWWait, wait);
    }
    return 1;
}

void FreeWWWWait(void* userData)
{
    WWWWait* wait = static_cast<WWWWait*>(userData);
    if (wait->request != nullptr)
        wait->request->Release();
    Coroutine::Release(wait->coroutine);
    delete wait;
}

void ScheduleNextFrame(Coroutine* coroutine)
{
    Schedule(coroutine, DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame, 0.0f);
}

// Leaves the behaviour's list; the reference a waiting link held is given back.
void Detach(Coroutine* coroutine)
{
    coroutine->listNode.Unlink();
    coroutine->behaviour = nullptr;
    if (Coroutine* other = coroutine->waitingFor)
    {
        other->waitedOnBy = nullptr;
        coroutine->waitingFor = nullptr;
        Coroutine::Release(coroutine);
    }
}

bool IsContinuation(void* userData, void* matchData)
{
    return userData == matchData;
}

bool HasEnumerator(void* userData, void* matchData)
{
    return static_cast<Coroutine*>(userData)->enumerator == static_cast<ScriptingObjectPtr>(matchData);
}

bool HasStartMethodNamed(void* userData, void* matchData)
{
    const Coroutine* coroutine = static_cast<Coroutine*>(userData);
    return coroutine->startMethod != nullptr &&
           std::strcmp(ScriptingMethodGetName(coroutine->startMethod), static_cast<const char*>(matchData)) == 0;
}

bool BehaviourActive(const CodeBehaviour& behaviour)
{
    GameObject* gameObject = behaviour.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}
} // namespace

bool Coroutine::Run(Coroutine* coroutine, bool* threw)
{
    *threw = false;
    if (s_RunDepth >= kMaxNestedRuns)
    {
        ScheduleNextFrame(coroutine);
        return true;
    }
    ++coroutine->refCount;
    const int32_t instanceID = coroutine->behaviour != nullptr ? coroutine->behaviourID : 0;
    // Every step of every coroutine comes through here: the two calls are made directly, in the
    // raw convention (the enumerator as itself, the result address by the address of its slot),
    // without building a general call record; exceptions are logged as such a call logs them.
    uint8_t more = 0;
    ScriptingExceptionPtr exception = nullptr;
    {
        void* resultAddress = &more;
        void* arguments[2] = {coroutine->enumerator, &resultAddress};
        ++s_RunDepth;
        ScriptingInvokeMethod(GetCommonScriptingClasses().setupCoroutine_InvokeMoveNext, nullptr, arguments, 2,
                              &exception, false);
        --s_RunDepth;
        if (exception != nullptr)
            LogScriptingException(exception, instanceID, nullptr);
    }
    const int32_t count = coroutine->refCount;
    if (count == 1)
    {
        Release(coroutine);
        return false; // stopped during the step, and now freed
    }
    --coroutine->refCount; // the step's reference; others remain
    *threw = exception != nullptr;
    if (*threw)
        return true;
    if (more == 0 || exception != nullptr)
    {
        if (Coroutine* waiter = coroutine->waitedOnBy)
        {
            coroutine->waitedOnBy = nullptr;
            waiter->waitingFor = nullptr;
            if (waiter->behaviour != nullptr)
            {
                coroutine->finished = 1;
                bool waiterThrew = false;
                ++s_RunDepth;
                Run(waiter, &waiterThrew);
                --s_RunDepth;
            }
            Release(waiter); // the link's reference
        }
        return true;
    }
    if (coroutine->behaviour == nullptr)
        return true;
    ScriptingObjectPtr yielded = nullptr;
    const EnumeratorMethods& methods = Enumerator();
    if (methods.iteratorCurrentOffset > 0 && ScriptingObjectGetClass(coroutine->enumerator) == methods.iterator)
    {
        // The iterator's get_Current returns this field and nothing else: read in place.
        std::memcpy(&yielded, reinterpret_cast<const char*>(coroutine->enumerator) + methods.iteratorCurrentOffset,
                    sizeof(yielded));
    }
    else
    {
        ScriptingExceptionPtr currentException = nullptr;
        yielded =
            ScriptingInvokeMethod(coroutine->current, coroutine->enumerator, nullptr, 0, &currentException, false);
        if (currentException != nullptr)
        {
            LogScriptingException(currentException, instanceID, nullptr);
            return true;
        }
    }
    if (yielded == nullptr)
        ScheduleNextFrame(coroutine);
    else
    {
        ++s_RunDepth;
        ProcessYield(coroutine, yielded);
        --s_RunDepth;
    }
    return true;
}

int32_t Coroutine::Continue(Object* object, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (object == nullptr || coroutine->behaviour != object)
    {
        Log("Coroutine continue failure", kLogModeError, object != nullptr ? object->GetInstanceID() : 0);
        return 1;
    }
    bool threw = false;
    return Run(coroutine, &threw) ? 1 : 0;
}

void Coroutine::ProcessYield(Coroutine* coroutine, ScriptingObjectPtr yielded)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    const EnumeratorMethods& enumerator = Enumerator();
    ScriptingClassPtr klass = ScriptingObjectGetClass(yielded);
    CodeBehaviour* behaviour = coroutine->behaviour;
    const int32_t instanceID = behaviour != nullptr ? coroutine->behaviourID : 0;

    if (DerivesFrom(klass, common.waitForSeconds))
    {
        // The seconds are the first field after the object's two-word header.
        float seconds;
        std::memcpy(&seconds, reinterpret_cast<const char*>(yielded) + 16, sizeof(seconds));
        if (std::isnan(seconds))
        {
            Log("float.NaN has been passed into WaitForSeconds which will result in an infinite wait time.",
                kLogModeError, instanceID);
            // Never due; the queue keeps its order because the key is an ordinary infinity.
            seconds = INFINITY;
        }
        Schedule(coroutine, DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame, seconds);
        return;
    }
    if (DerivesFrom(klass, common.waitForFixedUpdate))
    {
        Schedule(coroutine, DelayedCallManager::kRunFixedFrameRate, 0.0f);
        return;
    }
    if (DerivesFrom(klass, common.waitForEndOfFrame))
    {
        Schedule(coroutine, DelayedCallManager::kEndOfFrame, -1.0f);
        return;
    }
    if (enumerator.moveNext != nullptr && ScriptingObjectGetVirtualMethod(yielded, enumerator.moveNext) != nullptr &&
        behaviour != nullptr)
    {
        ++coroutine->refCount;
        Coroutine* nested = nullptr;
        if (!CreateCoroutine(*behaviour, yielded, nullptr, &nested))
        {
            Release(coroutine);
            return;
        }
        if (nested == nullptr)
        {
            if (coroutine->behaviour != nullptr)
                ScheduleNextFrame(coroutine);
            Release(coroutine);
            return;
        }
        nested->waitedOnBy = coroutine;
        coroutine->waitingFor = nested;
        return;
    }
    if (DerivesFrom(klass, common.www))
    {
        // The request sits in the object's m_Ptr, behind the disposable interface's table.
        static ScriptRecordField s_Request("m_Ptr");
        WWW* request = static_cast<WWW*>(s_Request.Get(yielded));
        DelayedCallManager* calls = GetDelayedCallManager();
        if (request == nullptr || calls == nullptr || coroutine->behaviour == nullptr)
            return; // a disposed request: the coroutine is not continued
        ++coroutine->refCount;
        request->Retain();
        calls->CallDelayed(&CheckWWWWait, coroutine->behaviourID, new WWWWait{request, coroutine}, &FreeWWWWait,
                           DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame, 0.0f,
                           -1.0f);
        return;
    }
    if (DerivesFrom(klass, common.asyncOperation) && ScriptingObjectGetRecordPtr(yielded) != nullptr)
    {
        AsyncOperation* operation = static_cast<AsyncOperation*>(ScriptingObjectGetRecordPtr(yielded));
        if (operation->IsDone())
        {
            ScheduleNextFrame(coroutine);
            return;
        }
        if (operation->HasCompletionCallback())
        {
            Log("This asynchronous operation is already being yielded from another coroutine. An asynchronous "
                "operation can only be yielded once.",
                kLogModeError, instanceID);
            ScheduleNextFrame(coroutine);
            return;
        }
        ++coroutine->refCount;
        AsyncOperation::SetCompletionCallback(operation, &ContinueAfterOperation, behaviour, coroutine,
                                              &Coroutine::Release);
        operation->Retain();
        if (coroutine->operation != nullptr)
            coroutine->operation->Release();
        coroutine->operation = operation;
        return;
    }
    if (DerivesFrom(klass, common.coroutine))
    {
        Coroutine* other = CoroutineFromHandle(yielded);
        if (other == nullptr)
        {
            ScheduleNextFrame(coroutine);
            return;
        }
        if (other->finished != 0)
        {
            if (behaviour != nullptr)
                Continue(behaviour, coroutine);
            return;
        }
        if (other->waitedOnBy != nullptr)
        {
            Log("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for "
                "another coroutine!",
                kLogModeLog, instanceID);
            return;
        }
        ++coroutine->refCount;
        other->waitedOnBy = coroutine;
        coroutine->waitingFor = other;
        return;
    }
    ScheduleNextFrame(coroutine);
}

void Coroutine::Release(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (--coroutine->refCount > 0)
        return;
    coroutine->finished = 1;
    if (Coroutine* waiter = coroutine->waitedOnBy)
    {
        coroutine->waitedOnBy = nullptr;
        waiter->waitingFor = nullptr;
        Release(waiter);
    }
    if (Coroutine* other = coroutine->waitingFor)
    {
        other->waitedOnBy = nullptr;
        coroutine->waitingFor = nullptr;
    }
    coroutine->listNode.Unlink();
    if (AsyncOperation* operation = coroutine->operation)
    {
        // Its callback, if still installed, holds no reference any more: remove it without its clean-up.
        coroutine->operation = nullptr;
        AsyncOperation::SetCompletionCallback(operation, nullptr, nullptr, nullptr, nullptr);
        operation->Release();
    }
    if (coroutine->enumeratorHandle != 0 && coroutine->enumeratorHandle != kScriptingNoGCHandle)
        ScriptingGCHandleFree(coroutine->enumeratorHandle);
    coroutine->enumeratorHandle = 0;
    coroutine->enumerator = nullptr;
    if (coroutine->heldByHandle == 0)
        Free(coroutine);
}

void Coroutine::ReleaseFromHandle(Coroutine* coroutine)
{
    if (coroutine == nullptr || coroutine->heldByHandle == 0)
        return;
    if (coroutine->refCount <= 0)
    {
        if (coroutine->IsInList())
            Log("coroutine->IsInList()", kLogModeError, 0);
        coroutine->listNode.Unlink();
        Free(coroutine);
        return;
    }
    coroutine->heldByHandle = 0;
}

bool CreateCoroutine(CodeBehaviour& behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr startMethod,
                     Coroutine** out)
{
    *out = nullptr;
    const EnumeratorMethods& methods = Enumerator();
    ScriptingMethodPtr moveNext = nullptr;
    ScriptingMethodPtr current = nullptr;
    if (methods.moveNext != nullptr && enumerator != nullptr)
    {
        moveNext = ScriptingObjectGetVirtualMethod(enumerator, methods.moveNext);
        current = ScriptingObjectGetVirtualMethod(enumerator, methods.current);
    }
    if (moveNext == nullptr || current == nullptr)
    {
        if (startMethod != nullptr)
            Log(FormatString("Coroutine '%s' couldn't be started!", ScriptingMethodGetName(startMethod)), kLogModeLog,
                behaviour.GetInstanceID());
        else
            Log("Coroutine couldn't be started!", kLogModeLog, behaviour.GetInstanceID());
        return false;
    }
    Coroutine* coroutine = new Coroutine();
    ++s_LiveCount;
    coroutine->enumerator = enumerator;
    coroutine->enumeratorHandle = ScriptingGCHandleNew(enumerator);
    coroutine->startMethod = startMethod;
    coroutine->startMethodFlag = 0;
    coroutine->moveNext = moveNext;
    coroutine->current = current;
    coroutine->behaviour = &behaviour;
    coroutine->behaviourID = behaviour.GetInstanceID();
    coroutine->refCount = 1;
    coroutine->heldByHandle = 0;
    coroutine->finished = 0;
    coroutine->waitedOnBy = nullptr;
    coroutine->waitingFor = nullptr;
    coroutine->listNode.InsertBefore(behaviour.GetCoroutineList());

    bool threw = false;
    Coroutine::Run(coroutine, &threw);
    const int32_t count = coroutine->refCount;
    Coroutine::Release(coroutine);
    if (count <= 1)
        return !threw;
    *out = coroutine;
    return true;
}

Coroutine* StartCoroutineFromResult(CodeBehaviour& behaviour, ScriptingMethodPtr method, ScriptingObjectPtr result)
{
    ScriptingTypePtr returnType = method != nullptr ? ScriptingMethodGetReturnType(method) : nullptr;
    if (returnType == nullptr || Enumerator().klass == nullptr ||
        ScriptingClassFromType(returnType) != Enumerator().klass)
        return nullptr;
    Coroutine* coroutine = nullptr;
    CreateCoroutine(behaviour, result, method, &coroutine);
    return coroutine;
}

Coroutine* StartCoroutineByName(CodeBehaviour& behaviour, const char* name, ScriptingObjectPtr argument)
{
    if (!BehaviourActive(behaviour))
    {
        Log(FormatString("Coroutine %s couldn't be started because the the game object %s is inactive!",
                         QuoteForMessage(name, kMessageQuoteLimit, '\'').c_str(),
                         QuoteForMessage(behaviour.GetName(), kMessageQuoteLimit, '\'').c_str()),
            kLogModeError, behaviour.GetInstanceID());
        return nullptr;
    }
    ScriptingClassPtr klass = behaviour.GetClass();
    ScriptingMethodPtr method =
        klass != nullptr ? ScriptingClassFindMethodInHierarchy(klass, name, kScriptingSearchAny) : nullptr;
    if (method == nullptr || !behaviour.HasInstance())
    {
        Log(FormatString("Coroutine %s couldn't be started!", QuoteForMessage(name, kMessageQuoteLimit, '\'').c_str()),
            kLogModeError, behaviour.GetInstanceID());
        return nullptr;
    }
    const int32_t id = behaviour.GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeMethodWithArgument(behaviour, method, argument, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, id, "");
        return nullptr;
    }
    if (result == nullptr || Object::IDToPointer(id) != &behaviour)
        return nullptr;
    return StartCoroutineFromResult(behaviour, method, result);
}

ScriptingObjectPtr StartCoroutineWithEnumerator(CodeBehaviour& behaviour, ScriptingObjectPtr enumerator)
{
    if (!BehaviourActive(behaviour))
    {
        Log(FormatString("Coroutine couldn't be started because the the game object %s is inactive!",
                         QuoteForMessage(behaviour.GetName(), kMessageQuoteLimit, '\'').c_str()),
            kLogModeError, behaviour.GetInstanceID());
        return nullptr;
    }
    Coroutine* coroutine = nullptr;
    CreateCoroutine(behaviour, enumerator, nullptr, &coroutine);
    return WrapCoroutine(coroutine);
}

ScriptingObjectPtr WrapCoroutine(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return nullptr;
    ScriptingObjectPtr handle = ScriptingObjectNew(GetCommonScriptingClasses().coroutine);
    if (handle == nullptr)
        return nullptr;
    coroutine->heldByHandle = 1;
    ScriptingObjectSetRecordPtr(handle, coroutine);
    return handle;
}

Coroutine* CoroutineFromHandle(ScriptingObjectPtr handle)
{
    return handle != nullptr ? static_cast<Coroutine*>(ScriptingObjectGetRecordPtr(handle)) : nullptr;
}

void StopCoroutine(CodeBehaviour& behaviour, Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    // Cancelling releases the continuation's reference; hold one so the record outlives the detach.
    ++coroutine->refCount;
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelCallDelayed(behaviour.GetInstanceID(), &Coroutine::Continue, &IsContinuation, coroutine);
    Detach(coroutine);
    Coroutine::Release(coroutine);
}

void StopCoroutineByEnumerator(CodeBehaviour& behaviour, ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        return;
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelCallDelayed(behaviour.GetInstanceID(), &Coroutine::Continue, &HasEnumerator, enumerator);
    CoroutineListNode& head = behaviour.GetCoroutineList();
    for (CoroutineListNode* node = head.next; node != &head; node = node->next)
    {
        Coroutine* coroutine = FromNode(node);
        if (coroutine->enumerator == enumerator)
        {
            ++coroutine->refCount;
            Detach(coroutine);
            Coroutine::Release(coroutine);
            return;
        }
    }
}

void StopCoroutineByName(CodeBehaviour& behaviour, const char* name)
{
    if (name == nullptr)
        return;
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelCallDelayed(behaviour.GetInstanceID(), &Coroutine::Continue, &HasStartMethodNamed,
                                 const_cast<char*>(name));
    CoroutineListNode& head = behaviour.GetCoroutineList();
    for (CoroutineListNode* node = head.next; node != &head; node = node->next)
    {
        Coroutine* coroutine = FromNode(node);
        if (coroutine->startMethod != nullptr && std::strcmp(ScriptingMethodGetName(coroutine->startMethod), name) == 0)
        {
            ++coroutine->refCount;
            Detach(coroutine);
            Coroutine::Release(coroutine);
            return;
        }
    }
}

void StopAllCoroutines(CodeBehaviour& behaviour)
{
    if (!behaviour.HasCoroutines())
        return;
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelCallDelayed(behaviour.GetInstanceID(), &Coroutine::Continue, nullptr, nullptr);
    CoroutineListNode& head = behaviour.GetCoroutineList();
    while (head.next != &head)
    {
        Coroutine* coroutine = FromNode(head.next);
        ++coroutine->refCount;
        Detach(coroutine);
        Coroutine::Release(coroutine);
    }
}

int32_t GetLiveCoroutineCount()
{
    return s_LiveCount;
}
