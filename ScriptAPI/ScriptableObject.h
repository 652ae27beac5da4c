#pragma once
// QuellinEngine.ScriptableObject: the base of free-standing data objects.
#include "ScriptAPI/Object.h"

namespace QuellinEngine
{
class ScriptableObject : public Object
{
    SCRIPT_CLASS(ScriptableObject, Object);
};
} // namespace QuellinEngine
