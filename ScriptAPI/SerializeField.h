#pragma once
// [SerializeField]: a non-public field of a script class is serialized.
#include "scriptrt/Corlib.h"

namespace QuellinEngine
{
class SerializeField : public System::Attribute
{
    SCRIPT_CLASS(SerializeField, System::Attribute);
};
} // namespace QuellinEngine
