#pragma once
// TextureFlipbook: steps its renderer's main texture through `frames`, forward (mode 1) or
// backward (mode 2), wrapping at either end; mode 0 stands still. `speed` (at least 1 while
// running, in km/h of the surface it shows) sets the pace: 4 / (speed / 3.6 * 100) s a frame.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TextureFlipbook : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TextureFlipbook, QuellinEngine::CodeBehaviour);

public:
    int32_t frame = 0;
    Ref<Array<Ref<QuellinEngine::Texture>>> frames;
    float speed = 40.0f;
    float nextTime = 0.1f;
    int32_t mode = 0;

    void Update();
    void Main() {}
};
} // namespace Game::ScriptAssembly
