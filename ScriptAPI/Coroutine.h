#pragma once
// QuellinEngine.Coroutine: the handle a coroutine start returns; wraps the native coroutine.
#include "ScriptAPI/WaitInstruction.h"

namespace QuellinEngine
{
class Coroutine : public WaitInstruction
{
    SCRIPT_CLASS(Coroutine, WaitInstruction);

private:
    void* m_Ptr;
};
} // namespace QuellinEngine
