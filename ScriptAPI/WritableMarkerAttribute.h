#pragma once
// [WritableMarker]: marks a member whose value script code may write back.
#include "scriptrt/Corlib.h"

namespace QuellinEngine
{
class WritableMarkerAttribute : public System::Attribute
{
    SCRIPT_CLASS(WritableMarkerAttribute, System::Attribute);
};
} // namespace QuellinEngine
