#include "ScriptAPI/Experimental/Director/AnimationPlayable.h"

#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::Experimental::Director
{
int32_t AnimationPlayableUtilities::AppendInput(Playable target, Playable input)
{
    if (!Playable::Connect(input, target, -1, -1))
        scriptrt::Throw(System::InvalidOperationException::New("AppendInput Failed"_s));
    return target.get_inputCount() - 1;
}

bool AnimationPlayableUtilities::ReplaceInput(Playable target, Playable input, int32_t index)
{
    target.ValidateInputIndex(index);
    if (target.GetInput(index).IsValid())
        Playable::Disconnect(target, index);
    return Playable::Connect(input, target, -1, index);
}

bool AnimationPlayableUtilities::ReplaceInputs(Playable target,
                                               Ref<System::Collections::Generic::IEnumerable<Playable>> sources)
{
    for (int32_t i = 0; i < target.get_inputCount(); ++i)
        Playable::Disconnect(target, i);
    bool connected = false;
    int32_t i = 0;
    auto enumerator = sources->GetTypedEnumerator();
    try
    {
        while (enumerator->MoveNext())
        {
            const Playable source = enumerator->get_TypedCurrent();
            connected |= Playable::Connect(source, target, -1, i < target.get_inputCount() ? i : -1);
            target.SetInputWeight(i, 1.0f);
            ++i;
        }
        for (int32_t j = i; j < target.get_inputCount(); ++j)
            target.SetInputWeight(j, 0.0f);
    }
    catch (...)
    {
        enumerator->Dispose();
        throw;
    }
    enumerator->Dispose();
    return connected;
}

bool AnimationPlayableUtilities::ClearInput(Playable target, int32_t index)
{
    target.ValidateInputIndex(index);
    Playable::Disconnect(target, index);
    return true;
}

bool AnimationPlayableUtilities::ClearInputs(Playable target)
{
    const int32_t count = target.get_inputCount();
    for (int32_t i = 0; i < count; ++i)
        ClearInput(target, i);
    return true;
}

namespace
{
// The handle rule: equal hash codes; a boxed handle type compares by its handle.
template<class T>
bool HandleEquals(const Playable& handle, Ref<System::Object> other)
{
    System::Object* o = other.object();
    if (o == nullptr)
        return false;
    if (o->GetClassInfo() == T::Class())
        return scriptrt::Unbox<T>(other).handle.GetHashCode() == handle.GetHashCode();
    return handle.Equals(other);
}
} // namespace

bool AnimationPlayable::Equals(Ref<System::Object> other) const
{
    return HandleEquals<AnimationPlayable>(handle, other);
}

bool AnimatorControllerPlayable::Equals(Ref<System::Object> other) const
{
    return HandleEquals<AnimatorControllerPlayable>(handle, other);
}
} // namespace QuellinEngine::Experimental::Director

namespace Director = QuellinEngine::Experimental::Director;

SCRIPT_REFLECT(Director::AnimationPlayableUtilities, "QuellinEngine.Experimental.Director", SCRIPT_METHOD(AppendInput),
               SCRIPT_METHOD(ReplaceInput), SCRIPT_METHOD(ReplaceInputs), SCRIPT_METHOD(ClearInput),
               SCRIPT_METHOD(ClearInputs));
SCRIPT_REFLECT(Director::AnimationPlayable, "QuellinEngine.Experimental.Director", SCRIPT_FIELD(handle),
               SCRIPT_METHOD(AppendInput), SCRIPT_METHOD(ReplaceInput), SCRIPT_METHOD(ReplaceInputs),
               SCRIPT_METHOD(ClearInput), SCRIPT_METHOD(ClearInputs), SCRIPT_METHOD(IsValid),
               SCRIPT_PROPERTY(inputCount), SCRIPT_METHOD(GetInput), SCRIPT_METHOD(Equals), SCRIPT_METHOD(GetHashCode));
SCRIPT_REFLECT(Director::AnimatorControllerPlayable, "QuellinEngine.Experimental.Director", SCRIPT_FIELD(handle),
               SCRIPT_METHOD(Equals), SCRIPT_METHOD(GetHashCode));
SCRIPT_REFLECT(Director::AnimationClipPlayable, "QuellinEngine.Experimental.Director", SCRIPT_FIELD(handle));
SCRIPT_REFLECT(Director::AnimationMixerPlayable, "QuellinEngine.Experimental.Director", SCRIPT_FIELD(handle));
SCRIPT_REFLECT(Director::AnimationLayerMixerPlayable, "QuellinEngine.Experimental.Director", SCRIPT_FIELD(handle));
static_assert(sizeof(Director::AnimationPlayable) == sizeof(Director::Playable), "a handle and nothing more");
static_assert(sizeof(Director::AnimationClipPlayable) == sizeof(Director::Playable), "a handle and nothing more");
