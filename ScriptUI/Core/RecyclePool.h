#pragma once
// QuellinEngine.UI.RecyclePool<T> and SharedListPool<T>: reusable objects instead of per-frame
// allocation. A pool creates an object when none waits, runs its optional actions on every
// hand-out and return, and never shrinks. An object given back while it already waits in the
// pool is refused with a logged error, so one object never goes to two owners. Main thread only.
//
//     Ref<List<Ref<Component>>> found = SharedListPool<Ref<Component>>::Acquire();
//     GetComponents<Component>(found);
//     ...
//     SharedListPool<Ref<Component>>::Recycle(found);    // cleared, kept for the next caller
#include <cstdint>

#include "ScriptUI/Core/UIGenerics.h"
#include "scriptrt/SystemDelegates.h"

namespace QuellinEngine::UI
{
using scriptrt::Ref;

const scriptrt::ClassInfo* RecyclePoolDefinition();
const scriptrt::ClassInfo* SharedListPoolDefinition();

// The error logged for an object given back while it already waits in its pool.
void LogRepeatedRecycle(System::Object* object);

// C is the pooled class: the pool hands out Ref<C>, made with scriptrt::Make<C>() when none waits.
template<class C>
class RecyclePool : public System::Object
{
    SCRIPT_CLASS_TEMPLATE(RecyclePool, System::Object);
    UI_GENERIC_CLASS("RecyclePool`1", &RecyclePoolDefinition, (Ref<C>), SCRIPT_PRIVATE_FIELD(freeStack),
                     SCRIPT_PRIVATE_FIELD(onAcquire), SCRIPT_PRIVATE_FIELD(onRecycle),
                     SCRIPT_PRIVATE_FIELD(createdCount), SCRIPT_PROPERTY(countAll), SCRIPT_PROPERTY(countActive),
                     SCRIPT_PROPERTY(countInactive), SCRIPT_CTOR(),
                     SCRIPT_METHOD_SIG(ctor, void(Ref<Action>, Ref<Action>)));

public:
    using Action = System::Action1<Ref<C>>;
    // Pool::New() or Pool::New(acquireAction, recycleAction); either action may be none.
    void ctor() { freeStack = System::Collections::Generic::List<Ref<C>>::New(); }
    void ctor(Ref<Action> acquireAction, Ref<Action> recycleAction)
    {
        ctor();
        onAcquire = acquireAction;
        onRecycle = recycleAction;
    }

    int32_t get_countAll() { return createdCount; }
    int32_t get_countActive() { return createdCount - get_countInactive(); }
    int32_t get_countInactive() { return freeStack->get_Count(); }

    Ref<C> Acquire()
    {
        Ref<C> object;
        const int32_t waiting = freeStack->get_Count();
        if (waiting == 0)
        {
            object = scriptrt::Make<C>();
            ++createdCount;
        }
        else
        {
            object = freeStack->get_Item(waiting - 1);
            freeStack->RemoveAt(waiting - 1);
        }
        if (onAcquire.object() != nullptr)
            onAcquire->Invoke(object);
        return object;
    }

    void Recycle(Ref<C> object)
    {
        // Identity, anywhere in the stack: handing one object out twice would give it two owners.
        for (int32_t i = freeStack->get_Count() - 1; i >= 0; --i)
        {
            if (freeStack->get_Item(i).object() == object.object())
            {
                LogRepeatedRecycle(object.object());
                return;
            }
        }
        if (onRecycle.object() != nullptr)
            onRecycle->Invoke(object);
        freeStack->Add(object);
    }

private:
    Ref<System::Collections::Generic::List<Ref<C>>> freeStack;
    Ref<Action> onAcquire;
    Ref<Action> onRecycle;
    int32_t createdCount = 0;
};

// One process-wide pool of lists per element type T; lists come back cleared.
template<class T>
class SharedListPool : public System::Object
{
    SCRIPT_CLASS_TEMPLATE(SharedListPool, System::Object);
    UI_GENERIC_CLASS("SharedListPool`1", &SharedListPoolDefinition, (T), SCRIPT_PRIVATE_STATIC_FIELD(pool));

public:
    using ListType = System::Collections::Generic::List<T>;
    using Pool = RecyclePool<ListType>;
    struct Statics
    {
        Ref<Pool> pool;
    };
    static Statics& S()
    {
        static Statics statics;
        return statics;
    }

    static Ref<ListType> Acquire() { return Instance()->Acquire(); }
    static void Recycle(Ref<ListType> list) { Instance()->Recycle(list); }
    static Ref<Pool> Instance()
    {
        Ref<Pool>& pool = S().pool;
        if (pool.object() == nullptr)
            pool = Pool::New(Ref<typename Pool::Action>(),
                             Ref<typename Pool::Action>(scriptrt::Lambda([](Ref<ListType> list) { list->Clear(); })));
        return pool;
    }
};
} // namespace QuellinEngine::UI
