#pragma once
// [EngineSurface]: marks a member of the engine's script API that game code is meant to call;
// seen only through reflection.
#include "scriptrt/Corlib.h"

namespace QuellinEngine::Scripting
{
class EngineSurfaceAttribute : public System::Attribute
{
    SCRIPT_CLASS(EngineSurfaceAttribute, System::Attribute);
};
} // namespace QuellinEngine::Scripting
