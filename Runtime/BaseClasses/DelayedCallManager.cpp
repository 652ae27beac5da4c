#include "Runtime/BaseClasses/DelayedCallManager.h"

#include <algorithm>
#include <limits>

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Logging/LogAssert.h"

IMPLEMENT_OBJECT_CLASS(DelayedCallManager, 98, "")

namespace
{
void DestroyWithObjectModel(Object* object, bool)
{
    Object::Destroy(object);
}

DelayedDestroyFunction* s_DelayedDestroy = &DestroyWithObjectModel;

int32_t DelayedDestroyCallback(Object* object, void*)
{
    s_DelayedDestroy(object, false);
    return 0;
}
}

DelayedCallManager::DelayedCallManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_PassCounter(0), m_Cursors(nullptr)
{
}

DelayedCallManager::~DelayedCallManager()
{
}

void DelayedCallManager::CleanupBeforeDestroy()
{
    ClearAll();
    GlobalGameManager::CleanupBeforeDestroy();
}

void DelayedCallManager::CallDelayed(DelayedCallFunction* callback, int32_t instanceID, void* userData,
                                     CleanupFunction* cleanup, uint32_t mode, float delaySeconds,
                                     float repeatRateSeconds)
{
    const GameClock& time = GetGameClock();
    double base = std::numeric_limits<double>::max();
    if (mode & kRunFixedFrameRate)
        base = time.GetFixedTime();
    if (mode & kRunDynamicFrameRate)
        base = std::min(base, time.GetFrameTime());
    if ((mode & (kRunFixedFrameRate | kRunDynamicFrameRate)) == 0)
        base = time.GetCurTime();

    Call call;
    call.frame = (mode & kWaitForNextFrame) ? time.GetFrameCount() + 1 : -1;
    call.repeatRate = repeatRateSeconds;
    call.repeat = repeatRateSeconds != 0.0f;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    call.instanceID = instanceID;
    call.mode = mode;
    call.passStamp = m_PassCounter;
    // A multimap inserts after every entry with the same key: equal times run first in, first out.
    m_CallQueue.insert(CallQueue::value_type(base + static_cast<double>(delaySeconds), call));
}

DelayedCallManager::CallQueue::iterator DelayedCallManager::Remove(CallQueue::iterator entry)
{
    for (Cursor* cursor = m_Cursors; cursor != nullptr; cursor = cursor->outer)
        if (cursor->next == entry)
            ++cursor->next;
    return m_CallQueue.erase(entry);
}

template<class Predicate>
void DelayedCallManager::CancelMatching(Predicate predicate)
{
    // Clean-ups may cancel further calls; the cursor keeps this walk valid.
    Cursor cursor = {m_CallQueue.begin(), m_Cursors};
    m_Cursors = &cursor;
    while (cursor.next != m_CallQueue.end())
    {
        CallQueue::iterator entry = cursor.next;
        ++cursor.next;
        if (!predicate(entry->second))
            continue;
        CleanupFunction* cleanup = entry->second.cleanup;
        void* userData = entry->second.userData;
        Remove(entry);
        if (cleanup != nullptr)
            cleanup(userData);
    }
    m_Cursors = cursor.outer;
}

void DelayedCallManager::CancelCallDelayed(int32_t instanceID, DelayedCallFunction* callback, MatchFunction* match,
                                           void* matchData)
{
    CancelMatching([&](const Call& call) {
        return call.instanceID == instanceID && call.callback == callback &&
               (match == nullptr || match(call.userData, matchData));
    });
}

void DelayedCallManager::CancelCallDelayedEither(int32_t instanceID, DelayedCallFunction* first,
                                                 DelayedCallFunction* second)
{
    CancelMatching([&](const Call& call) {
        return call.instanceID == instanceID && (call.callback == first || call.callback == second);
    });
}

bool DelayedCallManager::HasDelayedCall(int32_t instanceID, DelayedCallFunction* callback, MatchFunction* match,
                                        void* matchData) const
{
    for (const auto& entry : m_CallQueue)
    {
        const Call& call = entry.second;
        if (call.instanceID == instanceID && call.callback == callback &&
            (match == nullptr || match(call.userData, matchData)))
            return true;
    }
    return false;
}

void DelayedCallManager::Update(uint32_t modeMask)
{
    const GameClock& time = GetGameClock();
    const double now = time.GetCurTime();
    const int32_t frameNow = time.GetFrameCount();
    m_PassCounter = static_cast<int32_t>(static_cast<uint32_t>(m_PassCounter) + 1u);
    if (m_CallQueue.empty())
        return;

    Cursor cursor = {m_CallQueue.begin(), m_Cursors};
    m_Cursors = &cursor;
    while (cursor.next != m_CallQueue.end() && cursor.next->first <= now)
    {
        CallQueue::iterator entry = cursor.next;
        ++cursor.next;
        const Call call = entry->second;
        // Calls queued during this pass wait for the next one.
        if ((call.mode & modeMask) == 0 || call.passStamp == m_PassCounter || frameNow < call.frame)
            continue;

        Object* object = Object::IDToPointer(call.instanceID);
        if (object != nullptr && call.repeat)
        {
            Call next = call;
            if (next.mode & kWaitForNextFrame)
                next.frame = time.GetFrameCount() + 1;
            const double nextTime = entry->first + static_cast<double>(next.repeatRate);
            m_CallQueue.insert(CallQueue::value_type(nextTime, next));
            Remove(entry);
            call.callback(object, call.userData);
        }
        else if (object != nullptr)
        {
            Remove(entry);
            const int32_t status = call.callback(object, call.userData);
            if (call.cleanup != nullptr && status == 1)
                call.cleanup(call.userData);
        }
        else
        {
            Remove(entry);
            if (call.cleanup != nullptr)
                call.cleanup(call.userData);
        }
    }
    m_Cursors = cursor.outer;
}

void DelayedCallManager::ClearAll()
{
    {
        // Last calls first; they may cancel or queue calls while the walk runs.
        Cursor cursor = {m_CallQueue.begin(), m_Cursors};
        m_Cursors = &cursor;
        while (cursor.next != m_CallQueue.end())
        {
            CallQueue::iterator entry = cursor.next;
            ++cursor.next;
            const Call call = entry->second;
            if ((call.mode & kCallOnClearAll) == 0)
                continue;
            if (Object* object = Object::IDToPointer(call.instanceID))
                call.callback(object, call.userData);
        }
        m_Cursors = cursor.outer;
    }

    // Detach the queue before the clean-ups run, so a clean-up that cancels finds nothing twice;
    // walks still running end with it.
    CallQueue calls;
    calls.swap(m_CallQueue);
    for (Cursor* cursor = m_Cursors; cursor != nullptr; cursor = cursor->outer)
        cursor->next = m_CallQueue.end();
    for (auto& entry : calls)
        if (entry.second.cleanup != nullptr)
            entry.second.cleanup(entry.second.userData);
}

DelayedCallManager* GetDelayedCallManager()
{
    return static_cast<DelayedCallManager*>(GetGlobalManager(ManagerContext::kDelayedCallManager));
}

void DestroyObjectDelayed(Object* object, float delaySeconds)
{
    DelayedCallManager* manager = GetDelayedCallManager();
    if (manager == nullptr)
    {
        LogMessage("Cannot destroy an object with a delay: there is no DelayedCallManager.", 0, "", __LINE__,
                   kLogModeError, object ? object->GetInstanceID() : 0);
        return;
    }
    manager->CallDelayed(&DelayedDestroyCallback, object ? object->GetInstanceID() : 0, nullptr, nullptr,
                         DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate |
                             DelayedCallManager::kCallOnClearAll,
                         delaySeconds, 0.0f);
}

void SetDelayedDestroyFunction(DelayedDestroyFunction* function)
{
    s_DelayedDestroy = function ? function : &DestroyWithObjectModel;
}
