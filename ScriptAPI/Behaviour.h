#pragma once
// QuellinEngine.Behaviour: the base of components that can be enabled and disabled.
//
//     turret->set_enabled(false);                 // leaves its update lists
//     if (turret->get_isActiveAndEnabled()) ...   // enabled and on an active game object
#include "ScriptAPI/Component.h"

namespace QuellinEngine
{
class Behaviour : public Component
{
    SCRIPT_CLASS(Behaviour, Component);

public:
    bool get_enabled();
    void set_enabled(bool value);
    bool get_isActiveAndEnabled();
};
} // namespace QuellinEngine
