#include "ScriptAPI/AsyncOperation.h"

#include "ScriptAPI/BaseFinalizer.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
bool AsyncOperation::get_isDone()
{
    return SCRIPT_ICALL("QuellinEngine.AsyncOperation::get_isDone()", bool(AsyncOperation*))(this);
}

float AsyncOperation::get_progress()
{
    return SCRIPT_ICALL("QuellinEngine.AsyncOperation::get_progress()", float(AsyncOperation*))(this);
}

int32_t AsyncOperation::get_priority()
{
    return SCRIPT_ICALL("QuellinEngine.AsyncOperation::get_priority()", int32_t(AsyncOperation*))(this);
}

void AsyncOperation::set_priority(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.AsyncOperation::set_priority(System.Int32)", void(AsyncOperation*, int32_t))
    (this, value);
}

bool AsyncOperation::get_allowSceneActivation()
{
    return SCRIPT_ICALL("QuellinEngine.AsyncOperation::get_allowSceneActivation()", bool(AsyncOperation*))(this);
}

void AsyncOperation::set_allowSceneActivation(bool value)
{
    SCRIPT_ICALL("QuellinEngine.AsyncOperation::set_allowSceneActivation(System.Boolean)", void(AsyncOperation*, bool))
    (this, value);
}

void AsyncOperation::InternalDestroy()
{
    SCRIPT_ICALL("QuellinEngine.AsyncOperation::InternalDestroy()", void(AsyncOperation*))(this);
}

void AsyncOperation::Finalize()
{
    BaseFinalizer base{this};
    // A handle that never had an operation (made by script code) has nothing to release; raising
    // from the finaliser would end the player for it.
    if (m_Ptr != nullptr)
        InternalDestroy();
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::AsyncOperation, "QuellinEngine", SCRIPT_PRIVATE_FIELD(m_Ptr), SCRIPT_CTOR(),
               SCRIPT_PROPERTY(isDone), SCRIPT_PROPERTY(progress), SCRIPT_PROPERTY(priority),
               SCRIPT_PROPERTY(allowSceneActivation), SCRIPT_PRIVATE_METHOD(InternalDestroy), SCRIPT_FINALIZER());
