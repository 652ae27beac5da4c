#pragma once
// QuellinEngine.CustomWaitCondition: the base of waits defined in script. A coroutine that yields
// one runs it as a nested enumerator, stepped once per frame while keepWaiting answers true.
//
//     class WaitForDoor : public CustomWaitCondition {
//         bool get_keepWaiting() override { return !door->open; }
//     };
//     co_yield WaitForDoor::New();
#include "scriptrt/Coroutine.h"

namespace QuellinEngine
{
class CustomWaitCondition : public System::Object, public System::Collections::IEnumerator
{
    SCRIPT_CLASS(CustomWaitCondition, System::Object);

public:
    virtual bool get_keepWaiting() = 0;

    // Nothing is ever yielded: the wait resumes the next frame until keepWaiting turns false.
    scriptrt::Ref<System::Object> get_Current() override { return nullptr; }
    bool MoveNext() override { return get_keepWaiting(); }
    void Reset() override {}
};
} // namespace QuellinEngine
