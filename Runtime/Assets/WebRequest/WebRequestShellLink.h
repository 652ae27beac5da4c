#pragma once
// How web requests reach the shell: the shell's web-request seam functions
// (Kits/SystemShell/Seam/ShellFunctions.h), installed by the player's start-up; engine-side
// tests install the recording shell fake's. Until installed, a request cannot be built and
// Application.OpenURL opens nothing.
//
//     SetWebRequestShellLink(WebRequestShellLink{&NewMutableDictionary, &SetObjCRequestHeader, ...});

#include <cstdint>

#include "Kits/SystemShell/Seam/ShellFunctions.h"

struct WebRequestShellLink
{
    ShellWWWHeaderDictionary* (*newHeaderDictionary)(int32_t capacity) = nullptr;
    void (*setHeader)(ShellWWWHeaderDictionary* headers, const char* name, const char* value) = nullptr;
    ShellWWWDelegate* (*createDelegate)(void* udata, const ShellWWWCallbacks* callbacks, const char* method,
                                        ShellWWWHeaderDictionary* headers, const char* url) = nullptr;
    void (*createRequest)(ShellWWWDelegate* delegate, const void* body, uint64_t length, bool synchronous) = nullptr;
    bool (*isFinished)(ShellWWWDelegate* delegate) = nullptr;
    void (*waitForCompletion)(ShellWWWDelegate* delegate) = nullptr;
    void (*cancel)(ShellWWWDelegate* delegate) = nullptr;
    void (*destroy)(ShellWWWDelegate* delegate) = nullptr;
    void (*openURL)(const char* url) = nullptr;
};

// The seam's own functions, in link order (for the start-up and tests, which link a shell).
#define QUELLIN_WEB_REQUEST_SHELL_LINK                                                                        \
    WebRequestShellLink                                                                                       \
    {                                                                                                         \
        &NewMutableDictionary, &SetObjCRequestHeader, &ShellWWWCreateDelegate, &ShellWWWCreateRequest,        \
            &ShellWWWIsFinished, &ShellWWWWaitForCompletion, &ShellWWWCancel, &ShellWWWDestroy, &ShellOpenURL \
    }

void SetWebRequestShellLink(const WebRequestShellLink& link);
const WebRequestShellLink& GetWebRequestShellLink();
// Whether a transport is installed.
bool HasWebRequestShellLink();
