#pragma once
// QuellinEngine.StateMachineBehaviour: the base of scripts carried by animator states.
#include "ScriptAPI/ScriptableObject.h"

namespace QuellinEngine
{
class StateMachineBehaviour : public ScriptableObject
{
    SCRIPT_CLASS(StateMachineBehaviour, ScriptableObject);
};
} // namespace QuellinEngine
