#pragma once
// [SerializePrivateVariables]: every non-public field of the class is serialized.
#include "scriptrt/Corlib.h"

namespace QuellinEngine
{
class SerializePrivateVariables : public System::Attribute
{
    SCRIPT_CLASS(SerializePrivateVariables, System::Attribute);
};
} // namespace QuellinEngine
