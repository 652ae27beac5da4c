#pragma once
// QuellinEngine.Experimental.Director.GenericMixerPlayable: a plain mixing node that script
// creates; its inputs feed whatever the graph's player makes of them.
//
//     GenericMixerPlayable mixer = GenericMixerPlayable::Create();
//     Playable handle = mixer.get_handle();
//     mixer.Destroy();
#include "ScriptAPI/Experimental/Director/Playable.h"

namespace QuellinEngine::Experimental::Director
{
struct GenericMixerPlayable
{
    SCRIPT_STRUCT(GenericMixerPlayable);
    Playable handle;

    static GenericMixerPlayable Create();
    void Destroy() { handle.Destroy(); }
    Playable get_handle() const { return handle; }

    static void InternalCreate(GenericMixerPlayable& playable);
};
} // namespace QuellinEngine::Experimental::Director
