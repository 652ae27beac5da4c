#pragma once
// KeyboardPitch: W pitches its object down and S up, at `speed` degrees a second, while the
// pitch kept in `angle` stays between -5 and 45.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class KeyboardPitch : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(KeyboardPitch, QuellinEngine::CodeBehaviour);

public:
    float speed = 15.0f;
    float angle = 0;

    void Update();
    void Main() {}
};
} // namespace Game::ScriptAssembly
