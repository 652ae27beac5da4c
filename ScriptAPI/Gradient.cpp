#include "ScriptAPI/Gradient.h"

#include "ScriptAPI/BaseFinalizer.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void Gradient::ctor()
{
    Init();
}

void Gradient::Finalize()
{
    BaseFinalizer base{this};
    Cleanup();
}

void Gradient::Init()
{
    SCRIPT_ICALL("QuellinEngine.Gradient::Init()", void(Gradient*))(this);
}

void Gradient::Cleanup()
{
    SCRIPT_ICALL("QuellinEngine.Gradient::Cleanup()", void(Gradient*))(this);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Gradient, "QuellinEngine", SCRIPT_PRIVATE_FIELD(m_Ptr), SCRIPT_METHOD(Init),
               SCRIPT_METHOD(Cleanup), SCRIPT_FINALIZER());
