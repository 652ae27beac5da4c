#include "ScriptAPI/CullingGroup.h"

#include <cstddef>
#include <cstring>

#include "ScriptAPI/BaseFinalizer.h"
#include "scriptrt/Exception.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void CullingGroup::Dispose()
{
    SCRIPT_ICALL("QuellinEngine.CullingGroup::Dispose()", void(CullingGroup*))(this);
    m_Ptr = nullptr;
}

void CullingGroup::FinalizerFailure()
{
    SCRIPT_ICALL("QuellinEngine.CullingGroup::FinalizerFailure()", void(CullingGroup*))(this);
    m_Ptr = nullptr;
}

void CullingGroup::Finalize()
{
    BaseFinalizer base{this};
    if (m_Ptr != nullptr)
        FinalizerFailure();
}

void CullingGroup::SendEvents(Ref<CullingGroup> group, intptr_t events, int32_t count)
{
    if (group.object() == nullptr)
        scriptrt::Throw(System::NullReferenceException::New());
    if (group->m_StateCallback.object() == nullptr || count <= 0)
        return;
    const auto* records = reinterpret_cast<const uint8_t*>(events);
    for (int32_t i = 0; i < count; ++i)
    {
        CullingGroupStateEvent event;
        std::memcpy(&event, records + size_t(i) * sizeof(CullingGroupStateEvent), sizeof(event));
        // Read again for every record: a subscriber may clear it, which then raises.
        Ref<SphereStateCallback> callback = group->m_StateCallback;
        callback->Invoke(event);
    }
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::CullingGroupStateEvent, "QuellinEngine", SCRIPT_FIELD(index), SCRIPT_FIELD(previousState),
               SCRIPT_FIELD(currentState));
SCRIPT_REFLECT(QuellinEngine::CullingGroup, "QuellinEngine", SCRIPT_PRIVATE_FIELD(m_Ptr),
               SCRIPT_PRIVATE_FIELD(m_StateCallback), SCRIPT_METHOD(Dispose), SCRIPT_METHOD(FinalizerFailure),
               SCRIPT_METHOD(SendEvents), SCRIPT_FINALIZER());
// The native culling code writes the records at exactly these offsets.
static_assert(sizeof(QuellinEngine::CullingGroupStateEvent) == 8);
static_assert(offsetof(QuellinEngine::CullingGroupStateEvent, previousState) == 4 &&
              offsetof(QuellinEngine::CullingGroupStateEvent, currentState) == 5);
