#pragma once
// QuellinEngine.Behaviour: the base of components that can be enabled and disabled.
#include "ScriptAPI/Component.h"

namespace QuellinEngine
{
class Behaviour : public Component
{
    SCRIPT_CLASS(Behaviour, Component);
};
} // namespace QuellinEngine
