#pragma once
// Yielded from a coroutine: resume after the next fixed (physics) step. Carries no state.
#include "ScriptAPI/WaitInstruction.h"

namespace QuellinEngine
{
class WaitForFixedUpdate : public WaitInstruction
{
    SCRIPT_CLASS(WaitForFixedUpdate, WaitInstruction);
};
} // namespace QuellinEngine
