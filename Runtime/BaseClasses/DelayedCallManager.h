#pragma once
// DelayedCallManager: the engine's timer queue (global manager, table index 8). A call belongs
// to an object, named by its instance identifier, and is dropped with only its clean-up when
// that object is gone by the time the call is due.
//
//     static int Tick(Object* o, void* userData) { ...; return 1; }      // 1: run the clean-up too
//     GetDelayedCallManager()->CallDelayed(&Tick, object->GetInstanceID(), data, &FreeData,
//                                          DelayedCallManager::kRunDynamicFrameRate, 0.5f, 0.0f);
//     GetDelayedCallManager()->CancelCallDelayed(object->GetInstanceID(), &Tick, nullptr, nullptr);
//
// The player loop runs Update with one pass mode per place in the frame. Calls queued during a
// pass run in a later pass; callbacks may queue, cancel and query calls. Main thread only.

#include <cstdint>
#include <map>

#include "Runtime/BaseClasses/GameManager.h"

class DelayedCallManager : public GlobalGameManager
{
    QUELLIN_OBJECT_CLASS(DelayedCallManager, GlobalGameManager)
public:
    // Returns, for a one-shot call, 1 when the clean-up must still run and 0 when the callback
    // disposed of the user data itself. Ignored for repeating calls.
    typedef int32_t DelayedCallFunction(Object* object, void* userData);
    typedef void CleanupFunction(void* userData);
    typedef bool MatchFunction(void* userData, void* matchData);

    // Mode bits. A call runs only in a pass whose mask shares a bit with its mode; 8 and 64 are
    // conditions, not passes.
    enum
    {
        kRunFixedFrameRate = 1,      // fixed-step pass; timed from the fixed-step time
        kRunDynamicFrameRate = 2,    // frame pass; timed from the frame time
        kRunStartupFrame = 4,        // start of frame, before the fixed steps
        kWaitForNextFrame = 8,       // not before the next frame
        kAfterLoadingCompleted = 16, // before a level loads
        kEndOfFrame = 32,
        kCallOnClearAll = 64, // runs once more when the queue is cleared
    };

    DelayedCallManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~DelayedCallManager() override;

    void CleanupBeforeDestroy() override;

    // Queues a call due `delaySeconds` from now (negative: due at once). A non-zero
    // `repeatRateSeconds` repeats it at that interval until cancelled (negative is accepted).
    void CallDelayed(DelayedCallFunction* callback, int32_t instanceID, void* userData, CleanupFunction* cleanup,
                     uint32_t mode, float delaySeconds, float repeatRateSeconds);
    // Removes the object's calls with this callback (and, with a match function, only those whose
    // user data it accepts), running their clean-ups.
    void CancelCallDelayed(int32_t instanceID, DelayedCallFunction* callback, MatchFunction* match, void* matchData);
    void CancelCallDelayedEither(int32_t instanceID, DelayedCallFunction* first, DelayedCallFunction* second);
    bool HasDelayedCall(int32_t instanceID, DelayedCallFunction* callback, MatchFunction* match, void* matchData) const;

    // Runs the due calls of the passes in `modeMask`.
    virtual void Update(uint32_t modeMask);
    // Runs the calls marked kCallOnClearAll whose objects exist, then every clean-up; the queue
    // is left empty.
    void ClearAll();

    size_t GetQueuedCallCount() const { return m_CallQueue.size(); }

private:
    struct Call
    {
        int32_t frame; // first frame it may run in; -1 any
        float repeatRate;
        bool repeat;
        void* userData;
        DelayedCallFunction* callback;
        CleanupFunction* cleanup;
        int32_t instanceID;
        uint32_t mode;
        int32_t passStamp; // pass counter when queued
    };
    typedef std::multimap<double, Call> CallQueue;

    // A walk over the queue whose next position removals move on (passes and cancels may nest).
    struct Cursor
    {
        CallQueue::iterator next;
        Cursor* outer;
    };

    CallQueue::iterator Remove(CallQueue::iterator entry);
    template<class Predicate>
    void CancelMatching(Predicate predicate);

    CallQueue m_CallQueue;
    int32_t m_PassCounter;
    Cursor* m_Cursors; // innermost running walk, or null
};

// The manager at table index 8; null until the global managers exist.
DelayedCallManager* GetDelayedCallManager();

// Queues the destruction of `object` (null: nothing is destroyed) after `delaySeconds`, in the
// fixed-step and frame passes, or when the queue is cleared.
void DestroyObjectDelayed(Object* object, float delaySeconds);

// The destruction the delayed destroy runs (object, allow-assets flag); until the asset module
// installs its checked destruction, the object model's own Object::Destroy. Null restores it.
typedef void DelayedDestroyFunction(Object* object, bool allowDestroyingAssets);
void SetDelayedDestroyFunction(DelayedDestroyFunction* function);

void RegisterClass_DelayedCallManager();
