#pragma once
// QuellinEngine.RuntimeAnimatorController: the controller asset an Animator plays, as script sees
// it (an engine object with no members of its own).
#include "ScriptAPI/Object.h"

namespace QuellinEngine
{
class RuntimeAnimatorController : public Object
{
    SCRIPT_CLASS(RuntimeAnimatorController, Object);
};
} // namespace QuellinEngine
