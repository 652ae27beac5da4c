#include "ScriptAPI/Coroutine.h"

#include "ScriptAPI/BaseFinalizer.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void Coroutine::Finalize()
{
    BaseFinalizer base{this};
    ReleaseCoroutine();
}

void Coroutine::ReleaseCoroutine()
{
    SCRIPT_ICALL("QuellinEngine.Coroutine::ReleaseCoroutine()", void(Coroutine*))(this);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Coroutine, "QuellinEngine", SCRIPT_PRIVATE_FIELD(m_Ptr), SCRIPT_METHOD(ReleaseCoroutine),
               SCRIPT_FINALIZER());
