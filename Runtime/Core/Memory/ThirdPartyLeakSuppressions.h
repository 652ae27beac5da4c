#pragma once
// LeakSanitizer: allocations that Mesa's EGL and GL libraries, and the X, xcb, SDL and D-Bus
// libraries under a window, keep until the process ends are not leaks of ours. Only those
// libraries are named; nothing of the engine is ever suppressed. A program that draws (the player,
// a test program on a GL context or a window) includes this header in exactly one source file:
// under AddressSanitizer it gives the leak checker these suppressions, otherwise it adds nothing.

#include "Runtime/Core/Memory/AddressSanitizer.h"

#if defined(QUELLIN_ADDRESS_SANITIZER)
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libEGL_mesa.so\n"
           "leak:libglapi.so\n"
           "leak:swrast_dri.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libX11.so\n"
           "leak:libxcb.so\n"
           "leak:libSDL2\n"
           "leak:libdbus\n";
}
#endif
