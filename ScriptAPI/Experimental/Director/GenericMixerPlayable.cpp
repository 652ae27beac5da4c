#include "ScriptAPI/Experimental/Director/GenericMixerPlayable.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine::Experimental::Director
{
GenericMixerPlayable GenericMixerPlayable::Create()
{
    GenericMixerPlayable playable{};
    InternalCreate(playable);
    return playable;
}

void GenericMixerPlayable::InternalCreate(GenericMixerPlayable& playable)
{
    SCRIPT_ICALL("QuellinEngine.Experimental.Director.GenericMixerPlayable::InternalCreate(QuellinEngine.Experimental."
                 "Director.GenericMixerPlayable&)",
                 void(GenericMixerPlayable*))
    (&playable);
}
} // namespace QuellinEngine::Experimental::Director

SCRIPT_REFLECT(QuellinEngine::Experimental::Director::GenericMixerPlayable, "QuellinEngine.Experimental.Director",
               SCRIPT_FIELD(handle), SCRIPT_METHOD(Create), SCRIPT_METHOD(Destroy), SCRIPT_PROPERTY(handle),
               SCRIPT_METHOD(InternalCreate));
