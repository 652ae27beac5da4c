#pragma once
// QuellinEngine.Rigidbody: the script side of a rigid body. Only what the hit records need is
// declared so far; its members come with the physics API.
#include "ScriptAPI/Component.h"

namespace QuellinEngine
{
class Rigidbody : public Component
{
    SCRIPT_CLASS(Rigidbody, Component);
};
} // namespace QuellinEngine
