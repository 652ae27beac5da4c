#include "ScriptAPI/Gradient.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
namespace
{
// Runs the base finaliser on scope exit, also when the clean-up throws.
struct BaseFinalizer
{
    System::Object* object;
    ~BaseFinalizer() { object->System::Object::Finalize(); }
};
}  // namespace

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
}  // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Gradient, "QuellinEngine", SCRIPT_PRIVATE_FIELD(m_Ptr), SCRIPT_METHOD(Init),
               SCRIPT_METHOD(Cleanup), SCRIPT_FINALIZER());
