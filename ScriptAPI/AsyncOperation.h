#pragma once
// QuellinEngine.AsyncOperation: the handle of a background load (a scene load, for one). Poll it,
// or yield it from a coroutine, which then resumes when the load has finished:
//
//     Ref<AsyncOperation> load = SceneManager::LoadSceneAsync("Harbour"_s);
//     load->set_allowSceneActivation(false);        // hold the new scene back
//     while (load->get_progress() < 0.9f) co_yield nullptr;
//
// Only the engine makes handles with a native operation; every member of a handle without one
// raises NullReferenceException "GetRef". One coroutine at a time may yield a given operation.
#include <cstdint>

#include "ScriptAPI/WaitInstruction.h"

namespace QuellinEngine
{
class AsyncOperation : public WaitInstruction
{
    SCRIPT_CLASS(AsyncOperation, WaitInstruction);

public:
    void ctor() {}

    bool get_isDone();
    float get_progress();
    int32_t get_priority();
    // A negative priority is logged as an error and 0 is set.
    void set_priority(int32_t value);
    bool get_allowSceneActivation();
    void set_allowSceneActivation(bool value);

    // Releases the native operation (when there is one), then runs the base finaliser, also when
    // the release raises.
    void Finalize() override;

private:
    void InternalDestroy();

    void* m_Ptr;
};
} // namespace QuellinEngine
