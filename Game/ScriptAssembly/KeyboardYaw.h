#pragma once
// KeyboardYaw: D turns its object right and A left about its own y axis, at `speed` degrees a
// second.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class KeyboardYaw : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(KeyboardYaw, QuellinEngine::CodeBehaviour);

public:
    float speed = 30.0f;

    void Update();
    void Main() {}
};
} // namespace Game::ScriptAssembly
