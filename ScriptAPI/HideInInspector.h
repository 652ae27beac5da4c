#pragma once
// [HideInInspector]: a serialized field the inspector does not show.
#include "scriptrt/Corlib.h"

namespace QuellinEngine
{
class HideInInspector : public System::Attribute
{
    SCRIPT_CLASS(HideInInspector, System::Attribute);
};
} // namespace QuellinEngine
