#pragma once
// QuellinEngine.WaitInstruction: the base of the engine's yield instructions.
#include "scriptrt/Object.h"

namespace QuellinEngine
{
class WaitInstruction : public System::Object
{
    SCRIPT_CLASS(WaitInstruction, System::Object);
};
} // namespace QuellinEngine
