// The shell side of the web-request seam (Kits/SystemShell/Seam/ShellFunctions.h): each request
// gets a connection delegate of the platform kit, and URLs are handed to the system's opener.
#include <cstdlib>

#include "Kits/SystemShell/Foundation/Log.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Foundation/WWWConnectionDelegate.h"
#include "Kits/SystemShell/Seam/ShellFunctions.h"

using plat::QuellinWWWConnectionDelegate;

ShellWWWHeaderDictionary* NewMutableDictionary(int32_t capacity)
{
    return QuellinWWWConnectionDelegate::newHeaderDictionary(capacity);
}

void SetObjCRequestHeader(ShellWWWHeaderDictionary* headers, const char* name, const char* value)
{
    QuellinWWWConnectionDelegate::setHeader(headers, name, value);
}

ShellWWWDelegate* ShellWWWCreateDelegate(void* udata, const ShellWWWCallbacks* callbacks, const char* method,
                                         ShellWWWHeaderDictionary* headers, const char* url)
{
    return QuellinWWWConnectionDelegate::create(udata, callbacks, method, headers, url);
}

void ShellWWWCreateRequest(ShellWWWDelegate* delegate, const void* body, uint64_t length, bool synchronous)
{
    QuellinWWWConnectionDelegate::from(delegate)->createRequest(body, length, synchronous);
}

bool ShellWWWIsFinished(ShellWWWDelegate* delegate)
{
    return QuellinWWWConnectionDelegate::from(delegate)->isFinished();
}

void ShellWWWWaitForCompletion(ShellWWWDelegate* delegate)
{
    QuellinWWWConnectionDelegate::from(delegate)->waitForCompletion();
}

void ShellWWWCancel(ShellWWWDelegate* delegate)
{
    QuellinWWWConnectionDelegate::from(delegate)->cancel();
}

void ShellWWWDestroy(ShellWWWDelegate* delegate)
{
    QuellinWWWConnectionDelegate::destroy(delegate);
}

namespace
{
// A window exists when a display server is reachable and the run did not ask for none.
bool HasWindow()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool display = (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
    return display && !plat::ProcessInfo::hasArgument("batchmode") && !plat::ProcessInfo::hasArgument("gfx-none");
}
} // namespace

void ShellOpenURL(const char* url)
{
    if (!plat::IsOpenableURL(url))
    {
        plat::Log(plat::LogLevel::Info, "OpenURL: '%s' is not a URL; nothing opened", url != nullptr ? url : "");
        return;
    }
    if (!HasWindow())
    {
        plat::Log(plat::LogLevel::Info, "OpenURL: no window to open '%s' from; nothing opened", url);
        return;
    }
    if (!plat::OpenURLWithSystem(url))
        plat::Log(plat::LogLevel::Info, "OpenURL: the system's opener did not start for '%s'", url);
}
