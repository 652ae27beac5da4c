#pragma once
// QuellinEngine.Coroutine: the handle a coroutine start returns; wraps the native coroutine,
// which lives at least as long as the handle (the finaliser lets it go).
#include "ScriptAPI/WaitInstruction.h"

namespace QuellinEngine
{
class Coroutine : public WaitInstruction
{
    SCRIPT_CLASS(Coroutine, WaitInstruction);

public:
    void Finalize() override;

private:
    void ReleaseCoroutine();

    void* m_Ptr;
};
} // namespace QuellinEngine
