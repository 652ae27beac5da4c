#pragma once
// Connects the engine's log to exceptions that no script code catches. The runtime's boundaries
// (invocations from native code, finalisers) already hand such exceptions to the engine, which
// logs them; registering marks that the engine's catcher is in place.
#include "scriptrt/Object.h"

namespace QuellinEngine
{
class UnhandledExceptionHandler : public System::Object
{
    SCRIPT_CLASS(UnhandledExceptionHandler, System::Object);

public:
    struct Statics
    {
        bool registered = false;
    };
    static Statics& S();

    static void RegisterUECatcher();
};
} // namespace QuellinEngine
