#include "Runtime/BaseClasses/DelayedCallManager.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DelayedCall.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Kits/SystemShell/Foundation/Clock.h"
#include "Runtime/BaseClasses/Tests/TestObjects.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
typedef DelayedCallManager DCM;

// The player's time manager in the table, over a virtual clock. After the two updates a reset
// asks for (kept time, then the nominal 0.02f step) and the fixed step it grants, the fixed, frame
// and current times all read kStart, and a frame at clock time t reads t + kStart: exact in
// binary, so due times compare as the scripted times say.
class VirtualTime
{
public:
    static constexpr double kStart = static_cast<double>(0.02f);

    VirtualTime()
    {
        SetMonotonicClock(&m_Clock);
        m_Time =
            static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->ResetToDefaults();
        m_Time->SetMaximumDeltaTime(1000.0f); // scripted jumps are not capped
        m_Time->ResetTime(true);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        m_Time->Update();
        m_Time->Update();
        RunFixedSteps();
    }
    ~VirtualTime()
    {
        Object::Destroy(m_Time); // also leaves the table
        SetMonotonicClock(nullptr);
    }

    // One frame with the clock at `seconds`: the frame update and the fixed-step loop.
    void NewFrame(double seconds)
    {
        m_Clock.advanceTo(plat::Clock::secondsToTicks(seconds));
        m_Time->Update();
        RunFixedSteps();
    }

    // The frame update alone (the test runs the fixed steps itself).
    void UpdateOnly(double seconds)
    {
        m_Clock.advanceTo(plat::Clock::secondsToTicks(seconds));
        m_Time->Update();
    }

    TimeManager& Time() { return *m_Time; }

private:
    void RunFixedSteps()
    {
        while (m_Time->StepFixedTime())
        {
        }
    }

    plat::Clock m_Clock{plat::Clock::Kind::Virtual};
    TimeManager* m_Time;
};

// ---- A scripted queue: calls, then passes, and the events they produce ---------------------

enum Action
{
    kNothing,
    kReturnZero, // the one-shot callback disposes of its user data itself
    kQueue,      // queue the named call (delay 0, its own mode)
    kCancel,     // cancel the named call
};

struct CallDecl
{
    const char* name;
    int object; // 0 or 1; object 1 can be destroyed by a step
    uint32_t mode;
    float delay;
    float repeat;
    Action onRun = kNothing;
    const char* runTarget = nullptr;
    Action onCleanup = kNothing;
    const char* cleanupTarget = nullptr;
    bool queuedAtStart = true;
};

struct Step
{
    enum Kind
    {
        kUpdate,
        kClearAll,
        kCancelCall,
        kDestroyObject1,
    };
    Kind kind;
    double time = 0.0; // clock time of the frame (frame time = time + VirtualTime::kStart)
    int32_t frame = 0; // a number not seen before starts a new frame
    uint32_t mask = 0;
    const char* name = nullptr;
};

Step Pass(double time, int32_t frame, uint32_t mask)
{
    return {Step::kUpdate, time, frame, mask, nullptr};
}

struct Case
{
    const char* title;
    std::vector<CallDecl> calls;
    std::vector<Step> steps;
    // Events per step, steps separated by "|": "A" a run, "~A" a clean-up.
    const char* expected;
};

class Script
{
public:
    // `bystanders`: calls of another object queued first, never run and without clean-ups, so
    // that the queue is long and the object's own calls are a few among many. Either never due,
    // or due at once without delay but in a mode no pass runs: those share the first-in,
    // first-out part of the queue with the object's calls that have no delay either.
    enum Bystanders
    {
        kNeverDue,
        kDueInNoPass,
    };
    explicit Script(const Case& c, int bystanders = 0, Bystanders kind = kNeverDue) : m_Case(c)
    {
        s_Current = this;
        manager = static_cast<DCM*>(Object::Produce(TypeOf<DCM>(), 0, kMemBaseObject, kCreateObjectDefault));
        for (TestObject*& object : objects)
            object = static_cast<TestObject*>(
                Object::Produce(TypeOf<TestObject>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Bystander =
            static_cast<TestObject*>(Object::Produce(TypeOf<TestObject>(), 0, kMemBaseObject, kCreateObjectDefault));
        for (int i = 0; i < bystanders; ++i)
            manager->CallDelayed(&NeverRuns, m_Bystander->GetInstanceID(), nullptr, nullptr,
                                 kind == kNeverDue ? static_cast<uint32_t>(DCM::kRunDynamicFrameRate) : 0u,
                                 kind == kNeverDue ? 1.0e6f : 0.0f, 0.0f);
        for (const CallDecl& call : m_Case.calls)
            if (call.queuedAtStart)
                Queue(call);
    }

    ~Script()
    {
        Object::Destroy(manager);
        for (TestObject* object : objects)
            Object::Destroy(object);
        Object::Destroy(m_Bystander);
        s_Current = nullptr;
    }

    std::string Run()
    {
        for (const Step& step : m_Case.steps)
        {
            if (&step != &m_Case.steps.front())
                m_Events += "|";
            m_First = true;
            switch (step.kind)
            {
                case Step::kUpdate:
                    if (step.frame != m_Frame)
                    {
                        m_Time.NewFrame(step.time);
                        m_Frame = step.frame;
                    }
                    manager->Update(step.mask);
                    break;
                case Step::kClearAll: manager->ClearAll(); break;
                case Step::kCancelCall: Cancel(step.name); break;
                case Step::kDestroyObject1:
                    Object::Destroy(objects[1]);
                    objects[1] = nullptr;
                    break;
            }
        }
        return m_Events;
    }

    VirtualTime m_Time;
    int32_t m_Frame = 0;
    DCM* manager;
    TestObject* objects[2];

private:
    const CallDecl* Find(const char* name) const
    {
        for (const CallDecl& call : m_Case.calls)
            if (std::strcmp(call.name, name) == 0)
                return &call;
        ADD_FAILURE() << "no call named " << name;
        return nullptr;
    }

    int32_t ObjectID(int index) const { return objects[index] ? objects[index]->GetInstanceID() : m_DeadID; }

    void Queue(const CallDecl& call)
    {
        if (call.object == 1)
            m_DeadID = objects[1]->GetInstanceID();
        manager->CallDelayed(&OnRun, ObjectID(call.object), const_cast<CallDecl*>(&call), &OnCleanup, call.mode,
                             call.delay, call.repeat);
    }

    void Cancel(const char* name)
    {
        if (const CallDecl* call = Find(name))
            manager->CancelCallDelayed(ObjectID(call->object), &OnRun, &MatchName, const_cast<char*>(name));
    }

    void Perform(Action action, const char* target)
    {
        if (action == kQueue)
        {
            if (const CallDecl* call = Find(target))
                Queue(*call);
        }
        else if (action == kCancel)
        {
            Cancel(target);
        }
    }

    void Record(const std::string& event)
    {
        if (!m_First)
            m_Events += " ";
        m_First = false;
        m_Events += event;
    }

    static int32_t OnRun(Object*, void* userData)
    {
        const CallDecl& call = *static_cast<const CallDecl*>(userData);
        s_Current->Record(call.name);
        s_Current->Perform(call.onRun, call.runTarget);
        return call.onRun == kReturnZero ? 0 : 1;
    }

    static void OnCleanup(void* userData)
    {
        const CallDecl& call = *static_cast<const CallDecl*>(userData);
        s_Current->Record(std::string("~") + call.name);
        s_Current->Perform(call.onCleanup, call.cleanupTarget);
    }

    static int32_t NeverRuns(Object*, void*)
    {
        ADD_FAILURE() << "a bystander call ran";
        return 1;
    }

    static bool MatchName(void* userData, void* matchData)
    {
        return std::strcmp(static_cast<const CallDecl*>(userData)->name, static_cast<const char*>(matchData)) == 0;
    }

    const Case& m_Case;
    std::string m_Events;
    bool m_First = true;
    int32_t m_DeadID = 0;
    TestObject* m_Bystander;
    static inline Script* s_Current = nullptr;
};

const uint32_t kFrame = DCM::kRunDynamicFrameRate;

CallDecl Later(CallDecl call)
{
    call.queuedAtStart = false;
    return call;
}

const Case kCases[] = {
    {"equal due times run first in, first out",
     {{"A", 0, kFrame, 1.0f, 0.0f}, {"B", 0, kFrame, 1.0f, 0.0f}, {"C", 0, kFrame, 0.5f, 0.0f}},
     {Pass(0.9, 1, kFrame), Pass(1.0, 2, kFrame)},
     "C ~C|A ~A B ~B"},
    {"a call queued during a pass runs in the next pass, even when the pass reaches it",
     {{"A", 0, kFrame, 0.0f, 0.0f, kQueue, "X"}, {"B", 0, kFrame, 0.5f, 0.0f}, Later({"X", 0, kFrame, 0.0f, 0.0f})},
     {Pass(1.0, 1, kFrame), Pass(1.0, 1, kFrame)},
     "A ~A B ~B|X ~X"},
    {"a call runs only in a pass its mode names",
     {{"A", 0, DCM::kRunFixedFrameRate, 0.0f, 0.0f},
      {"B", 0, kFrame, -5.0f, 0.0f},
      {"C", 0, DCM::kRunStartupFrame, 0.0f, 0.0f},
      {"D", 0, DCM::kEndOfFrame, 0.0f, 0.0f},
      {"E", 0, DCM::kAfterLoadingCompleted, 0.0f, 0.0f}},
     {Pass(100.0, 1, kFrame), Pass(100.0, 1, DCM::kRunFixedFrameRate),
      Pass(100.0, 1, DCM::kAfterLoadingCompleted | DCM::kEndOfFrame), Pass(100.0, 1, DCM::kRunStartupFrame)},
     "B ~B|A ~A|D ~D E ~E|C ~C"},
    {"waiting for the next frame skips the frame it was queued in",
     {{"A", 0, kFrame | DCM::kWaitForNextFrame, 0.0f, 0.0f}},
     {Pass(0.0, 0, kFrame), Pass(0.02, 1, kFrame)},
     "|A ~A"},
    {"a negative repeat rate with next-frame waiting runs once per frame",
     {{"A", 0, kFrame | DCM::kWaitForNextFrame, 0.0f, -1.0f}},
     {Pass(0.0, 0, kFrame),
      Pass(0.02, 1, kFrame),
      Pass(0.02, 1, kFrame),
      Pass(0.04, 2, kFrame),
      Pass(0.06, 3, kFrame),
      {Step::kClearAll}},
     "|A||A|A|~A"},
    {"a callback cancelling the next due call: it never runs, its clean-up runs once",
     {{"A", 0, kFrame, 0.0f, 0.0f, kCancel, "B"}, {"B", 0, kFrame, 0.0f, 0.0f}},
     {Pass(0.0, 1, kFrame), Pass(1.0, 2, kFrame)},
     "A ~B ~A|"},
    {"a callback cancelling a later call without delay: the calls between still run",
     {{"A", 0, kFrame, 0.0f, 0.0f, kCancel, "C"},
      {"B", 0, kFrame, 0.0f, 0.0f},
      {"C", 0, kFrame, 0.0f, 0.0f},
      {"D", 0, kFrame, 0.0f, 0.0f}},
     {Pass(0.0, 1, kFrame)},
     "A ~C ~A B ~B D ~D"},
    {"a call whose object is gone gets only its clean-up",
     {{"A", 1, kFrame, 1.0f, 0.0f}, {"B", 0, kFrame, 1.0f, 0.0f}},
     {{Step::kDestroyObject1}, Pass(1.0, 1, kFrame)},
     "|~A B ~B"},
    {"a one-shot callback returning 0 skips its clean-up",
     {{"A", 0, kFrame, 0.0f, 0.0f, kReturnZero}, {"B", 0, kFrame, 0.0f, 0.0f}},
     {Pass(0.0, 1, kFrame)},
     "A B ~B"},
    {"a repeating call cancelling itself removes its next repetition",
     {{"A", 0, kFrame, 0.0f, 1.0f, kCancel, "A"}},
     {Pass(0.0, 1, kFrame), Pass(1.0, 2, kFrame)},
     "A ~A|"},
    {"a one-shot call cancelling itself finds nothing to cancel",
     {{"A", 0, kFrame, 0.0f, 0.0f, kCancel, "A"}},
     {Pass(0.0, 1, kFrame), Pass(1.0, 2, kFrame)},
     "A ~A|"},
    {"a repetition due after the next entry runs again in the same pass",
     {{"A", 0, kFrame, 0.0f, 0.5f}, {"B", 0, kFrame, 0.2f, 0.0f}},
     {Pass(1.0, 1, kFrame), {Step::kClearAll}},
     "A B ~B A|~A"},
    {"a repetition sorting before the next entry waits for a later pass",
     {{"A", 0, kFrame, 0.0f, 0.5f}, {"B", 0, kFrame, 0.9f, 0.0f}},
     {Pass(1.0, 1, kFrame), Pass(1.0, 1, kFrame), {Step::kClearAll}},
     "A B ~B|A|~A"},
    {"clearing runs the last calls of live objects, then every clean-up",
     {{"A", 0, kFrame | DCM::kCallOnClearAll, 5.0f, 0.0f},
      {"B", 0, kFrame, 5.0f, 0.0f},
      {"C", 1, DCM::kCallOnClearAll, 5.0f, 0.0f}},
     {{Step::kDestroyObject1}, {Step::kClearAll}, Pass(10.0, 1, kFrame)},
     "|A ~A ~B ~C|"},
    {"a clean-up may cancel further calls while a cancel walks the queue",
     {{"A", 0, kFrame, 1.0f, 0.0f, kNothing, nullptr, kCancel, "B"},
      {"B", 0, kFrame, 1.0f, 0.0f},
      {"C", 0, kFrame, 1.0f, 0.0f}},
     {{Step::kCancelCall, 0.0, 0, 0, "A"}, Pass(1.0, 1, kFrame)},
     "~A ~B|C ~C"},
};

// Calls queued by the callbacks of a pass, against repetitions, cancels and clears of the same
// pass: each keeps the place it took when it was queued.
const Case kQueuedDuringPassCases[] = {
    // The walk goes on past the queued call (not run: queued in this pass) and reaches the
    // repetition behind it, still due.
    {"a repetition re-queued behind a call queued earlier in the pass runs again in the pass",
     {{"A", 0, kFrame, 0.0f, 0.0f, kQueue, "X"}, {"R", 0, kFrame, 0.0f, 1.0f}, Later({"X", 0, kFrame, 0.0f, 0.0f})},
     {Pass(1.0, 1, kFrame), Pass(1.0, 1, kFrame), {Step::kClearAll}},
     "A ~A R R|X ~X|~R"},
    {"a repetition re-queued before a call queued later in the pass at the same time runs first",
     {{"R", 0, kFrame, 0.0f, 1.0f}, {"A", 0, kFrame, 0.0f, 0.0f, kQueue, "X"}, Later({"X", 0, kFrame, 0.0f, 0.0f})},
     {Pass(1.0, 1, kFrame), Pass(1.0, 1, kFrame), {Step::kClearAll}},
     "R A ~A R|X ~X|~R"},
    {"a call queued during a pass is cancelled by a later callback of the pass",
     {{"A", 0, kFrame, 0.0f, 0.0f, kQueue, "X"},
      {"B", 0, kFrame, 0.0f, 0.0f, kCancel, "X"},
      Later({"X", 0, kFrame, 0.0f, 0.0f})},
     {Pass(1.0, 1, kFrame), Pass(1.0, 1, kFrame)},
     "A ~A B ~X ~B|"},
    {"calls queued during a pass are cancelled in queue order with the queued ones",
     {{"A", 0, kFrame, 0.0f, 0.0f, kQueue, "X"},
      {"B", 0, kFrame, 0.0f, 0.0f, kQueue, "X"},
      {"X", 0, kFrame, 0.5f, 0.0f},
      {"C", 0, kFrame, 0.2f, 0.0f, kCancel, "X"}},
     {Pass(1.0, 1, kFrame)},
     "A ~A B ~B C ~X ~X ~X ~C"},
    {"a call queued by a clean-up of a cancel inside a pass waits for the next pass",
     {{"A", 0, kFrame, 0.0f, 0.0f, kCancel, "B"},
      {"B", 0, kFrame, 5.0f, 0.0f, kNothing, nullptr, kQueue, "X"},
      Later({"X", 0, kFrame, 0.0f, 0.0f})},
     {Pass(1.0, 1, kFrame), Pass(1.0, 1, kFrame)},
     "A ~B ~A|X ~X"},
    {"a next-frame call queued during a pass runs in the next frame",
     {{"A", 0, kFrame, 0.0f, 0.0f, kQueue, "W"}, Later({"W", 0, kFrame | DCM::kWaitForNextFrame, 0.0f, 0.0f})},
     {Pass(1.0, 1, kFrame), Pass(1.0, 1, kFrame), Pass(1.02, 2, kFrame)},
     "A ~A||W ~W"},
    // Next-frame calls and plain ones share the queue: equal due times run in the order they
    // were queued, whichever kind each is and whether a pass queued it.
    {"next-frame, timed and pass-queued calls interleave by due time, then by order of queueing",
     {{"N1", 0, kFrame | DCM::kWaitForNextFrame, 0.0f, 0.0f},
      {"T1", 0, kFrame, 0.5f, 0.0f},
      {"T2", 0, kFrame, 0.0f, 0.0f},
      {"B", 0, kFrame, 0.0f, 0.0f, kQueue, "X"},
      {"A", 0, kFrame, 0.0f, 0.0f, kQueue, "W"},
      {"T3", 0, kFrame, 1.0f, 0.0f, kQueue, "Y"},
      {"N2", 0, kFrame | DCM::kWaitForNextFrame, 1.0f, 0.0f},
      Later({"X", 0, kFrame, 0.0f, 0.0f}),
      Later({"W", 0, kFrame | DCM::kWaitForNextFrame, 0.0f, 0.0f}),
      Later({"Y", 0, kFrame | DCM::kWaitForNextFrame, 0.0f, 0.0f})},
     {Pass(1.0, 1, kFrame), Pass(1.0, 1, kFrame), Pass(1.02, 2, kFrame)},
     "N1 ~N1 T2 ~T2 B ~B A ~A T1 ~T1 T3 ~T3 N2 ~N2|X ~X|W ~W Y ~Y"},
    // The fixed-step time trails the frame time: a call without delay counted from it is due
    // before one counted from the frame time, though queued after it.
    {"a call without delay from an earlier time base runs before one queued before it",
     {{"A", 0, kFrame, 0.0f, 0.0f, kQueue, "X"},
      {"B", 0, kFrame, 0.0f, 0.0f, kQueue, "Y"},
      Later({"X", 0, kFrame, 0.0f, 0.0f}),
      Later({"Y", 0, kFrame | DCM::kRunFixedFrameRate, 0.0f, 0.0f})},
     {Pass(0.03, 1, kFrame), Pass(0.03, 1, kFrame)},
     "A ~A B ~B|Y ~Y X ~X"},
    {"a call queued during a pass is cleared with the others",
     {{"A", 0, kFrame, 0.0f, 0.0f, kQueue, "X"}, Later({"X", 0, kFrame | DCM::kCallOnClearAll, 0.0f, 0.0f})},
     {Pass(1.0, 1, kFrame), {Step::kClearAll}},
     "A ~A|X ~X"},
};

TEST(DelayedCallManager, CallsQueuedDuringAPassKeepTheirPlace)
{
    for (const Case& c : kQueuedDuringPassCases)
    {
        Script script(c);
        EXPECT_EQ(script.Run(), c.expected) << c.title;
        EXPECT_EQ(script.manager->GetQueuedCallCount(), 0u) << c.title;
    }
}

TEST(DelayedCallManager, ScriptedQueues)
{
    for (const Case& c : kCases)
    {
        Script script(c);
        EXPECT_EQ(script.Run(), c.expected) << c.title;
        EXPECT_EQ(script.manager->GetQueuedCallCount(), 0u) << c.title;
    }
}

// Cancels in a long queue look the object's calls up rather than walk the queue, and passes
// walk past calls they do not run: the same scripts, among many calls of another object, due
// later or due at once, give the same events.
TEST(DelayedCallManager, ScriptedQueuesAmongManyCallsOfAnotherObject)
{
    const int kBystanders = 300;
    for (Script::Bystanders kind : {Script::kNeverDue, Script::kDueInNoPass})
    {
        const auto runAll = [&](const auto& cases) {
            for (const Case& c : cases)
            {
                Script script(c, kBystanders, kind);
                EXPECT_EQ(script.Run(), c.expected) << c.title << " (bystanders " << kind << ")";
                const size_t left = script.manager->GetQueuedCallCount();
                EXPECT_TRUE(left == 0u || left == static_cast<size_t>(kBystanders)) << c.title << ": " << left;
            }
        };
        runAll(kCases);
        runAll(kQueuedDuringPassCases);
    }
}

// ---- Single behaviours ------------------------------------------------------------------

std::vector<std::string> s_Events;

int32_t RecordRun(Object*, void* userData)
{
    s_Events.push_back(static_cast<const char*>(userData));
    return 1;
}

int32_t RecordOther(Object*, void* userData)
{
    s_Events.push_back(std::string("other ") + static_cast<const char*>(userData));
    return 1;
}

void RecordCleanup(void* userData)
{
    s_Events.push_back(std::string("~") + static_cast<const char*>(userData));
}

bool SameText(void* userData, void* matchData)
{
    return std::strcmp(static_cast<const char*>(userData), static_cast<const char*>(matchData)) == 0;
}

// A manager in the table, an object for the calls and a clean event list.
class QueueScope
{
public:
    QueueScope()
    {
        s_Events.clear();
        manager = static_cast<DCM*>(Object::Produce(TypeOf<DCM>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, manager);
        object = Object::Produce(TypeOf<TestObject>(), 0, kMemBaseObject, kCreateObjectDefault);
        id = object->GetInstanceID();
    }
    ~QueueScope()
    {
        Object::Destroy(manager); // also leaves the table
        Object::Destroy(Object::IDToPointer(id));
    }

    VirtualTime time;
    DCM* manager;
    Object* object;
    int32_t id;
};

char kA[] = "A";
char kB[] = "B";
char kC[] = "C";

TEST(DelayedCallManager, DueTimeCountsFromTheTimeBaseOfTheMode)
{
    QueueScope scope;
    TimeManager& time = scope.time.Time();
    const double k = VirtualTime::kStart;
    time.SetFixedDeltaTime(4.0f);
    scope.time.NewFrame(10.0); // fixed steps every 4 s: fixed time 8 + k, frame time 10 + k
    ASSERT_EQ(time.GetFixedTime(), 8.0 + k);
    ASSERT_EQ(time.GetFrameTime(), 10.0 + k);
    ASSERT_EQ(time.GetCurTime(), time.GetFrameTime());
    scope.manager->CallDelayed(&RecordRun, scope.id, kA, nullptr, DCM::kRunFixedFrameRate, 1.0f, 0.0f);   // 9 + k
    scope.manager->CallDelayed(&RecordRun, scope.id, kB, nullptr, DCM::kRunDynamicFrameRate, 1.0f, 0.0f); // 11 + k
    // Inside a fixed step the current time is the fixed time: an end-of-frame call queued there
    // counts from it.
    scope.time.UpdateOnly(12.0);
    ASSERT_TRUE(time.StepFixedTime());
    ASSERT_EQ(time.GetCurTime(), 12.0 + k);
    scope.manager->CallDelayed(&RecordRun, scope.id, kC, nullptr, DCM::kEndOfFrame, 1.0f, 0.0f); // 13 + k
    ASSERT_FALSE(time.StepFixedTime());

    const uint32_t all = DCM::kRunFixedFrameRate | DCM::kRunDynamicFrameRate | DCM::kEndOfFrame;
    s_Events.clear();
    scope.manager->Update(all); // 12 + k
    s_Events.push_back("|");
    scope.time.NewFrame(12.97);
    scope.manager->Update(all);
    s_Events.push_back("|");
    scope.time.NewFrame(13.01);
    scope.manager->Update(all);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"A", "B", "|", "|", "C"}));

    // Both bases: the earlier of the two (fixed 12 + k, frame 13.01 + k).
    scope.manager->CallDelayed(&RecordRun, scope.id, kA, nullptr, DCM::kRunFixedFrameRate | DCM::kRunDynamicFrameRate,
                               1.0f, 0.0f);
    s_Events.clear();
    scope.time.NewFrame(13.5);
    scope.manager->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"A"}));
}

TEST(DelayedCallManager, ACallFiresInTheFirstFrameWhoseTimePassesItsDelay)
{
    QueueScope scope;
    TimeManager& time = scope.time.Time();
    const double queuedAt = time.GetCurTime();
    scope.manager->CallDelayed(&RecordRun, scope.id, kA, nullptr, DCM::kRunDynamicFrameRate, 1.0f, 0.0f);
    double clock = 0.0;
    double before = queuedAt;
    while (s_Events.empty() && clock < 2.0)
    {
        before = time.GetFrameTime();
        clock += 1.0 / 60.0;
        scope.time.NewFrame(clock);
        scope.manager->Update(DCM::kRunDynamicFrameRate);
    }
    ASSERT_EQ(s_Events, (std::vector<std::string>{"A"}));
    EXPECT_LT(before, queuedAt + 1.0);
    EXPECT_GE(time.GetFrameTime(), queuedAt + 1.0);
}

TEST(DelayedCallManager, CancelAndQueryByObjectCallbackAndUserData)
{
    QueueScope scope;
    DCM& calls = *scope.manager;
    Object* other = Object::Produce(TypeOf<TestObject>(), 0, kMemBaseObject, kCreateObjectDefault);
    calls.CallDelayed(&RecordRun, scope.id, kA, &RecordCleanup, DCM::kRunDynamicFrameRate, 1.0f, 0.0f);
    calls.CallDelayed(&RecordRun, scope.id, kB, &RecordCleanup, DCM::kRunDynamicFrameRate, 1.0f, 0.0f);
    calls.CallDelayed(&RecordOther, scope.id, kC, &RecordCleanup, DCM::kRunDynamicFrameRate, 1.0f, 0.0f);
    calls.CallDelayed(&RecordRun, other->GetInstanceID(), kA, &RecordCleanup, DCM::kRunDynamicFrameRate, 1.0f, 0.0f);

    EXPECT_TRUE(calls.HasDelayedCall(scope.id, &RecordRun, nullptr, nullptr));
    EXPECT_TRUE(calls.HasDelayedCall(scope.id, &RecordRun, &SameText, kB));
    EXPECT_FALSE(calls.HasDelayedCall(scope.id, &RecordRun, &SameText, kC));
    EXPECT_FALSE(calls.HasDelayedCall(scope.id + 1000, &RecordRun, nullptr, nullptr));

    calls.CancelCallDelayed(scope.id, &RecordRun, &SameText, kB);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"~B"}));
    EXPECT_FALSE(calls.HasDelayedCall(scope.id, &RecordRun, &SameText, kB));
    calls.CancelCallDelayed(scope.id, &RecordRun, &SameText, kB); // nothing left: nothing happens
    EXPECT_EQ(s_Events.size(), 1u);

    s_Events.clear();
    calls.CancelCallDelayedEither(scope.id, &RecordRun, &RecordOther);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"~A", "~C"}));
    EXPECT_EQ(calls.GetQueuedCallCount(), 1u); // the other object's call stays
    Object::Destroy(other);
}

bool SameInitial(void* userData, void* matchData)
{
    return *static_cast<const char*>(userData) == *static_cast<const char*>(matchData);
}

// In a long queue a cancel looks the object's calls up: with more of them than a few, and for an
// object that cancels and queues again and again (a turn's delayed start), it removes exactly the
// calls a walk of the queue would, in queue order.
TEST(DelayedCallManager, CancelsInALongQueueTakeExactlyTheObjectsMatchingCalls)
{
    QueueScope scope;
    DCM& calls = *scope.manager;
    Object* other = Object::Produce(TypeOf<TestObject>(), 0, kMemBaseObject, kCreateObjectDefault);
    for (int i = 0; i < 300; ++i)
        calls.CallDelayed(&RecordRun, other->GetInstanceID(), kA, nullptr, DCM::kRunDynamicFrameRate, 1.0e6f, 0.0f);
    std::vector<std::string> texts;
    for (int i = 0; i < 20; ++i)
        texts.push_back((i % 2 == 0 ? "A" : "B") + std::to_string(i));
    // Queued out of due order: the clean-ups follow the queue, not the order of queueing.
    for (int i = 19; i >= 0; --i)
        calls.CallDelayed(&RecordRun, scope.id, texts[i].data(), &RecordCleanup, DCM::kRunDynamicFrameRate,
                          1.0f + float(i), 0.0f);
    calls.CancelCallDelayed(scope.id, &RecordRun, &SameInitial, kB);
    std::vector<std::string> expected;
    for (int i = 1; i < 20; i += 2)
        expected.push_back("~B" + std::to_string(i));
    EXPECT_EQ(s_Events, expected);
    EXPECT_EQ(calls.GetQueuedCallCount(), 310u);

    s_Events.clear();
    calls.CancelCallDelayed(scope.id, &RecordRun, nullptr, nullptr);
    EXPECT_EQ(s_Events.size(), 10u);
    for (int round = 0; round < 3; ++round)
    {
        s_Events.clear();
        calls.CallDelayed(&RecordRun, scope.id, kA, &RecordCleanup, DCM::kRunDynamicFrameRate, 1.0f, 0.0f);
        EXPECT_TRUE(calls.HasDelayedCall(scope.id, &RecordRun, &SameText, kA));
        calls.CancelCallDelayed(scope.id, &RecordRun, &SameText, kB); // not this one
        calls.CancelCallDelayed(scope.id, &RecordRun, &SameText, kA);
        EXPECT_EQ(s_Events, (std::vector<std::string>{"~A"})) << round;
        EXPECT_FALSE(calls.HasDelayedCall(scope.id, &RecordRun, nullptr, nullptr));
    }
    EXPECT_EQ(calls.GetQueuedCallCount(), 300u);
    Object::Destroy(other);
}

// A clean-up that cancels its object's "B" calls: a cancel nested in a cancel of the same object.
int32_t s_NestedCancelID = 0;
void CleanupCancellingB(void* userData)
{
    RecordCleanup(userData);
    GetDelayedCallManager()->CancelCallDelayed(s_NestedCancelID, &RecordRun, &SameText, kB);
}

// An object that cancels a call and queues it again, round after round, in a long queue: its
// other call stays findable through every round, and one that a clean-up cancels meanwhile is
// gone for the following cancels and queries.
TEST(DelayedCallManager, RestartingADelayInALongQueueKeepsTheObjectsOtherCalls)
{
    QueueScope scope;
    DCM& calls = *scope.manager;
    Object* other = Object::Produce(TypeOf<TestObject>(), 0, kMemBaseObject, kCreateObjectDefault);
    for (int i = 0; i < 300; ++i)
        calls.CallDelayed(&RecordRun, other->GetInstanceID(), kA, nullptr, DCM::kRunDynamicFrameRate, 1.0e6f, 0.0f);
    calls.CallDelayed(&RecordRun, scope.id, kB, &RecordCleanup, DCM::kRunDynamicFrameRate, 50.0f, 0.0f);
    for (int round = 0; round < 4; ++round)
    {
        s_Events.clear();
        calls.CallDelayed(&RecordRun, scope.id, kA, &RecordCleanup, DCM::kRunDynamicFrameRate, 1.5f, 0.0f);
        calls.CancelCallDelayed(scope.id, &RecordRun, &SameText, kA);
        EXPECT_EQ(s_Events, (std::vector<std::string>{"~A"})) << round;
        EXPECT_TRUE(calls.HasDelayedCall(scope.id, &RecordRun, &SameText, kB)) << round;
        EXPECT_FALSE(calls.HasDelayedCall(scope.id, &RecordRun, &SameText, kA)) << round;
        EXPECT_EQ(calls.GetQueuedCallCount(), 301u) << round;
    }
    s_Events.clear();
    s_NestedCancelID = scope.id;
    calls.CallDelayed(&RecordRun, scope.id, kA, &CleanupCancellingB, DCM::kRunDynamicFrameRate, 1.5f, 0.0f);
    calls.CancelCallDelayed(scope.id, &RecordRun, &SameText, kA);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"~A", "~B"}));
    EXPECT_FALSE(calls.HasDelayedCall(scope.id, &RecordRun, nullptr, nullptr));
    s_Events.clear();
    calls.CallDelayed(&RecordRun, scope.id, kC, &RecordCleanup, DCM::kRunDynamicFrameRate, 1.5f, 0.0f);
    calls.CancelCallDelayed(scope.id, &RecordRun, nullptr, nullptr);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"~C"}));
    EXPECT_EQ(calls.GetQueuedCallCount(), 300u);
    Object::Destroy(other);
}

// A callback that queues a call, asks about it and runs a pass of its own: the inner pass runs
// what the outer one queued, as it runs any call queued before it.
int32_t QueueAskAndRunInnerPass(Object* object, void*)
{
    DCM& calls = *GetDelayedCallManager();
    s_Events.push_back("A");
    calls.CallDelayed(&RecordRun, object->GetInstanceID(), kB, &RecordCleanup, DCM::kRunDynamicFrameRate, 0.0f, 0.0f);
    s_Events.push_back(calls.HasDelayedCall(object->GetInstanceID(), &RecordRun, &SameText, kB) ? "has B" : "no B");
    s_Events.push_back("count " + std::to_string(calls.GetQueuedCallCount()));
    calls.Update(DCM::kRunDynamicFrameRate);
    s_Events.push_back("A done");
    return 1;
}

TEST(DelayedCallManager, ACallQueuedDuringAPassIsSeenAndRunByAnInnerPass)
{
    QueueScope scope;
    scope.manager->CallDelayed(&QueueAskAndRunInnerPass, scope.id, nullptr, nullptr, DCM::kRunDynamicFrameRate, 0.0f,
                               0.0f);
    scope.manager->CallDelayed(&RecordRun, scope.id, kC, &RecordCleanup, DCM::kRunDynamicFrameRate, 0.0f, 0.0f);
    scope.time.NewFrame(1.0);
    scope.manager->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"A", "has B", "count 2", "C", "~C", "B", "~B", "A done"}));
    EXPECT_EQ(scope.manager->GetQueuedCallCount(), 0u);
}

// Thousands of calls without delay behind one that no frame pass runs: the pass runs each of
// them once, in order, while the entries of the run and cancelled ones are dropped around its
// walk; and the queue serves the next frame the same way.
std::vector<int> s_RunNumbers;
int s_Numbers[3000];

bool SameNumber(void* userData, void* matchData)
{
    return userData == matchData;
}

int32_t RunNumbered(Object* object, void* userData)
{
    const int number = *static_cast<int*>(userData);
    s_RunNumbers.push_back(number);
    if (number % 5 == 0 && number + 2 < 3000)
        GetDelayedCallManager()->CancelCallDelayed(object->GetInstanceID(), &RunNumbered, &SameNumber,
                                                   &s_Numbers[number + 2]);
    return 1;
}

TEST(DelayedCallManager, ThousandsOfCallsBehindOneThatWaitsRunOnceEachInOrder)
{
    QueueScope scope;
    scope.manager->CallDelayed(&RecordRun, scope.id, kA, &RecordCleanup, DCM::kRunFixedFrameRate, 0.0f, 0.0f);
    std::vector<int> expected;
    for (int number = 0; number < 3000; ++number)
        if (number < 2 || (number - 2) % 5 != 0)
            expected.push_back(number);
    for (int frame = 1; frame <= 2; ++frame)
    {
        s_RunNumbers.clear();
        for (int number = 0; number < 3000; ++number)
        {
            s_Numbers[number] = number;
            scope.manager->CallDelayed(&RunNumbered, scope.id, &s_Numbers[number], nullptr, DCM::kRunDynamicFrameRate,
                                       0.0f, 0.0f);
        }
        scope.time.NewFrame(frame);
        scope.manager->Update(DCM::kRunDynamicFrameRate);
        EXPECT_EQ(s_RunNumbers, expected) << "frame " << frame;
        EXPECT_EQ(scope.manager->GetQueuedCallCount(), 1u);
    }
    EXPECT_TRUE(s_Events.empty());
    scope.manager->Update(DCM::kRunFixedFrameRate);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"A", "~A"}));
}

TEST(DelayedCallManager, DestroyingTheManagerClearsTheQueue)
{
    s_Events.clear();
    Object* manager = Object::Produce(TypeOf<DCM>(), 0, kMemBaseObject, kCreateObjectDefault);
    static_cast<DCM*>(manager)->CallDelayed(&RecordRun, 0, kA, &RecordCleanup, DCM::kRunDynamicFrameRate, 1.0f, 0.0f);
    Object::Destroy(manager);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"~A"}));
}

TEST(DelayedCallManager, DelayedDestructionRunsWhenDueOrWhenTheQueueIsCleared)
{
    QueueScope scope;
    DestroyObjectDelayed(scope.object, 1.0f);
    scope.time.NewFrame(0.5);
    scope.manager->Update(DCM::kRunDynamicFrameRate);
    ASSERT_NE(Object::IDToPointer(scope.id), nullptr);
    scope.time.NewFrame(1.0);
    scope.manager->Update(DCM::kRunFixedFrameRate); // fixed-step passes run it too
    EXPECT_EQ(Object::IDToPointer(scope.id), nullptr);

    Object* pending = Object::Produce(TypeOf<TestObject>(), 0, kMemBaseObject, kCreateObjectDefault);
    const int32_t pendingID = pending->GetInstanceID();
    DestroyObjectDelayed(pending, 100.0f);
    scope.manager->ClearAll();
    EXPECT_EQ(Object::IDToPointer(pendingID), nullptr);
    EXPECT_EQ(scope.manager->GetQueuedCallCount(), 0u);
}

TEST(DelayedCallManager, DelayedDestructionUsesTheInstalledDestroy)
{
    QueueScope scope;
    static std::vector<std::pair<int32_t, bool>> destroyed;
    destroyed.clear();
    SetDelayedDestroyFunction([](Object* object, bool allowAssets) {
        destroyed.push_back({object->GetInstanceID(), allowAssets});
    });
    DestroyObjectDelayed(scope.object, 0.0f);
    scope.manager->Update(DCM::kRunDynamicFrameRate);
    SetDelayedDestroyFunction(nullptr);
    EXPECT_EQ(destroyed, (std::vector<std::pair<int32_t, bool>>{{scope.id, false}}));
    EXPECT_NE(Object::IDToPointer(scope.id), nullptr);
}

TEST(DelayedCall, RunsAtMostOnceAndAlwaysCleansUp)
{
    QueueScope scope;
    DelayedCall done(&RecordRun, scope.object, kA, &RecordCleanup);
    EXPECT_TRUE(done.IsPending());
    done.Invoke();
    done.Invoke();
    done.Cleanup();
    EXPECT_FALSE(done.IsPending());
    EXPECT_EQ(s_Events, (std::vector<std::string>{"A", "~A"}));

    s_Events.clear();
    Object* gone = Object::Produce(TypeOf<TestObject>(), 0, kMemBaseObject, kCreateObjectDefault);
    DelayedCall orphan(&RecordRun, gone, kB, &RecordCleanup);
    Object::Destroy(gone);
    orphan.Invoke();
    DelayedCall dropped(&RecordRun, scope.object, kC, &RecordCleanup);
    dropped.Cleanup();
    dropped.Invoke();
    EXPECT_EQ(s_Events, (std::vector<std::string>{"~B", "~C"}));
}
}
