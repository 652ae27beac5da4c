#pragma once
// QuellinEngine.Component: the script-side base of components.
#include "ScriptAPI/Object.h"

namespace QuellinEngine
{
class Component : public Object
{
    SCRIPT_CLASS(Component, Object);
};
}  // namespace QuellinEngine
