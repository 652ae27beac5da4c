#include "ScriptAPI/Experimental/Director/CustomAnimationPlayable.h"

#include "scriptrt/Class.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

#include <string>

namespace QuellinEngine::Experimental::Director
{
void CustomAnimationPlayable::ctor()
{
    if (handle.IsValid())
        return;
    const scriptrt::ClassInfo* klass = GetClassInfo();
    std::string type = klass->nameSpace != nullptr && klass->nameSpace[0] != '\0'
                           ? std::string(klass->nameSpace) + "." + klass->name
                           : std::string(klass->name);
    scriptrt::Throw(System::InvalidOperationException::New(
        System::String::FromUTF8(type + " is a playable the engine creates. Make " + type +
                                 " through the graph that owns it, not with new " + type + ".")));
}

void CustomAnimationPlayable::SetHandle(int32_t version, void* node)
{
    handle.m_Version = version;
    handle.m_Ptr = node;
}

Playable CustomAnimationPlayable::ToPlayable(Ref<CustomAnimationPlayable> playable)
{
    if (playable.get() == nullptr)
        scriptrt::Throw(System::NullReferenceException::New());
    return playable->handle;
}

AnimationPlayable CustomAnimationPlayable::ToAnimationPlayable(Ref<CustomAnimationPlayable> playable)
{
    return AnimationPlayable{ToPlayable(playable)};
}
} // namespace QuellinEngine::Experimental::Director

namespace Director = QuellinEngine::Experimental::Director;

SCRIPT_REFLECT(Director::CustomAnimationPlayable, "QuellinEngine.Experimental.Director", SCRIPT_PRIVATE_FIELD(handle),
               SCRIPT_CTOR(), SCRIPT_PROPERTY(handle), SCRIPT_METHOD(SetHandle), SCRIPT_METHOD(Destroy),
               SCRIPT_METHOD(ToPlayable), SCRIPT_METHOD(ToAnimationPlayable), SCRIPT_METHOD(PrepareFrame),
               SCRIPT_METHOD(ProcessFrame), SCRIPT_METHOD(OnSetTime), SCRIPT_METHOD(OnSetPlayState),
               SCRIPT_METHOD(OnDestroy), SCRIPT_PROPERTY(inputCount), SCRIPT_METHOD(GetInput),
               SCRIPT_PROPERTY(outputCount), SCRIPT_METHOD(GetOutput), SCRIPT_METHOD(GetInputWeight),
               SCRIPT_METHOD(SetInputWeight), SCRIPT_PROPERTY(state), SCRIPT_PROPERTY(time), SCRIPT_PROPERTY(duration),
               SCRIPT_METHOD(AppendInput), SCRIPT_METHOD(ReplaceInput), SCRIPT_METHOD(ReplaceInputs),
               SCRIPT_METHOD(ClearInput), SCRIPT_METHOD(ClearInputs));
SCRIPT_REFLECT(Director::ScriptPlayable, "QuellinEngine.Experimental.Director");
