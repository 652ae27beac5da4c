#pragma once
// LeakSanitizer: allocations that Mesa's EGL and GL libraries, and the X and SDL libraries under a
// window, keep until the process ends. Only those libraries are named. A test program that draws
// includes this header in one source file.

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
