#pragma once
// Yielded from a coroutine: resume after `seconds` of scaled game time. The native scheduler
// reads `seconds` as the first field after the object header.
#include "ScriptAPI/WaitInstruction.h"

namespace QuellinEngine
{
class WaitForSeconds : public WaitInstruction
{
    SCRIPT_CLASS(WaitForSeconds, WaitInstruction);

public:
    void ctor(float s) { seconds = s; }

private:
    float seconds;
};
} // namespace QuellinEngine
