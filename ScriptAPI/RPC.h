#pragma once
// [RPC]: marks a method the legacy network view may call remotely.
#include "scriptrt/Corlib.h"

namespace QuellinEngine
{
class RPC : public System::Attribute
{
    SCRIPT_CLASS(RPC, System::Attribute);
};
} // namespace QuellinEngine
