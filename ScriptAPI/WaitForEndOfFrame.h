#pragma once
// Yielded from a coroutine: resume at the end of the frame, after rendering. Carries no state.
#include "ScriptAPI/WaitInstruction.h"

namespace QuellinEngine
{
class WaitForEndOfFrame : public WaitInstruction
{
    SCRIPT_CLASS(WaitForEndOfFrame, WaitInstruction);
};
} // namespace QuellinEngine
