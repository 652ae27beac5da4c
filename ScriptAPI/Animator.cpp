#include "ScriptAPI/Animator.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
int32_t Animator::StringToHash(Ref<System::String> name)
{
    return SCRIPT_ICALL("QuellinEngine.Animator::StringToHash(System.String)", int32_t(System::String*))(name.get());
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Animator, "QuellinEngine", SCRIPT_METHOD(StringToHash));
