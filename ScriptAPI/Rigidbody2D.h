#pragma once
// QuellinEngine.Rigidbody2D: the script side of a 2D rigid body. Only what the hit records need is
// declared so far; its members come with the physics API.
#include "ScriptAPI/Component.h"

namespace QuellinEngine
{
class Rigidbody2D : public Component
{
    SCRIPT_CLASS(Rigidbody2D, Component);
};
} // namespace QuellinEngine
