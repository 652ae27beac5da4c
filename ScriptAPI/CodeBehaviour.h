#pragma once
// QuellinEngine.CodeBehaviour: the base of game logic components; the native side creates and binds them.
#include "ScriptAPI/Behaviour.h"

namespace QuellinEngine
{
class CodeBehaviour : public Behaviour
{
    SCRIPT_CLASS(CodeBehaviour, Behaviour);
};
} // namespace QuellinEngine
