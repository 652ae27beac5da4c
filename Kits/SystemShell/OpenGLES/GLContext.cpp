#include "Kits/SystemShell/OpenGLES/GLContext.h"

#include <cstdlib>
#include <mutex>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "Kits/SystemShell/Foundation/Log.h"

namespace plat
{
namespace
{
// Mesa's software rasterizer (llvmpipe) frees a fence as soon as a check without its lock sees the
// last rasterizer thread's count, while that thread may still be about to unlock the fence's
// mutex: the unlock then writes into freed memory and corrupts the heap, now and then, the more
// often the busier the machine. Rasterizing on the calling thread has no such thread. This must be
// set before the driver reads it when the first display opens, and before any thread could read
// the environment, hence at start-up; a thread count the user chose is kept. Hardware drivers
// never read the variable.
[[maybe_unused]] const bool s_SoftwareRasterizerOnCallingThread = [] {
    setenv("LP_NUM_THREADS", "0", 0);
    return true;
}();

EGLDisplay s_Display = EGL_NO_DISPLAY;
std::once_flag s_DisplayOnce;
// Set by useX11Display before the first Display() call: the X11 platform instead of surfaceless.
void* s_X11Display = nullptr;
EGLConfig s_WindowConfig = nullptr;
thread_local GLContext* t_Current = nullptr;

// The one display, opened on first use. EGL_NO_DISPLAY when the platform is missing.
EGLDisplay Display()
{
    std::call_once(s_DisplayOnce, [] {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        EGLDisplay display = EGL_NO_DISPLAY;
        if (getPlatformDisplay != nullptr && s_X11Display != nullptr)
            display = getPlatformDisplay(EGL_PLATFORM_X11_KHR, s_X11Display, nullptr);
        else if (getPlatformDisplay != nullptr)
            display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY)
        {
            Log(LogLevel::Error, "GLContext: no surfaceless EGL display (EGL error 0x%04x)", eglGetError());
            return;
        }
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display, &major, &minor))
        {
            Log(LogLevel::Error, "GLContext: eglInitialize failed (EGL error 0x%04x)", eglGetError());
            return;
        }
        s_Display = display;
    });
    return s_Display;
}
} // namespace

std::shared_ptr<GLContext> GLContext::create(int apiLevel, const GLContext* shareWith)
{
    EGLDisplay display = Display();
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    if (apiLevel != 2 && apiLevel != 3)
    {
        Log(LogLevel::Error, "GLContext: unsupported API level %d", apiLevel);
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API))
    {
        Log(LogLevel::Error, "GLContext: eglBindAPI failed (EGL error 0x%04x)", eglGetError());
        return nullptr;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, apiLevel, EGL_NONE};
    EGLContext share = shareWith != nullptr ? static_cast<EGLContext>(shareWith->m_Context) : EGL_NO_CONTEXT;
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, share, attributes);
    if (context == EGL_NO_CONTEXT)
    {
        Log(LogLevel::Error, "GLContext: eglCreateContext refused an OpenGL ES %d context (EGL error 0x%04x)", apiLevel,
            eglGetError());
        return nullptr;
    }
    return std::shared_ptr<GLContext>(new GLContext(context, apiLevel));
}

bool GLContext::setCurrentContext(GLContext* context)
{
    EGLDisplay display = Display();
    if (display == EGL_NO_DISPLAY)
        return context == nullptr;
    EGLContext native = context != nullptr ? static_cast<EGLContext>(context->m_Context) : EGL_NO_CONTEXT;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, native))
    {
        Log(LogLevel::Error, "GLContext: eglMakeCurrent failed (EGL error 0x%04x)", eglGetError());
        return false;
    }
    t_Current = context;
    return true;
}

GLContext* GLContext::currentContext()
{
    return t_Current;
}

bool GLContext::useX11Display(void* x11Display)
{
    if (s_Display != EGL_NO_DISPLAY)
    {
        if (s_X11Display == x11Display)
            return true;
        Log(LogLevel::Error, "GLContext: the EGL display is already open");
        return false;
    }
    s_X11Display = x11Display;
    return Display() != EGL_NO_DISPLAY;
}

void* GLContext::createWindowSurface(uint64_t x11Window)
{
    EGLDisplay display = Display();
    if (display == EGL_NO_DISPLAY || s_X11Display == nullptr)
    {
        Log(LogLevel::Error, "GLContext: window surfaces need the X11 display");
        return nullptr;
    }
    if (s_WindowConfig == nullptr)
    {
        const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                     EGL_WINDOW_BIT,
                                     EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_ES2_BIT,
                                     EGL_RED_SIZE,
                                     8,
                                     EGL_GREEN_SIZE,
                                     8,
                                     EGL_BLUE_SIZE,
                                     8,
                                     EGL_ALPHA_SIZE,
                                     0,
                                     EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(display, attributes, &s_WindowConfig, 1, &count) || count < 1)
        {
            s_WindowConfig = nullptr;
            Log(LogLevel::Error, "GLContext: no EGL config for windows (EGL error 0x%04x)", eglGetError());
            return nullptr;
        }
    }
    EGLNativeWindowType native = static_cast<EGLNativeWindowType>(x11Window);
    EGLSurface surface = eglCreateWindowSurface(display, s_WindowConfig, native, nullptr);
    if (surface == EGL_NO_SURFACE)
    {
        Log(LogLevel::Error, "GLContext: eglCreateWindowSurface failed (EGL error 0x%04x)", eglGetError());
        return nullptr;
    }
    return surface;
}

void GLContext::destroyWindowSurface(void* surface)
{
    if (surface != nullptr && s_Display != EGL_NO_DISPLAY)
        eglDestroySurface(s_Display, static_cast<EGLSurface>(surface));
}

bool GLContext::makeCurrentWithSurface(GLContext* context, void* surface)
{
    EGLDisplay display = Display();
    if (display == EGL_NO_DISPLAY)
        return false;
    EGLSurface native = surface != nullptr ? static_cast<EGLSurface>(surface) : EGL_NO_SURFACE;
    EGLContext nativeContext = context != nullptr ? static_cast<EGLContext>(context->m_Context) : EGL_NO_CONTEXT;
    if (!eglMakeCurrent(display, native, native, nativeContext))
    {
        Log(LogLevel::Error, "GLContext: eglMakeCurrent with a surface failed (EGL error 0x%04x)", eglGetError());
        return false;
    }
    t_Current = context;
    return true;
}

bool GLContext::swapBuffers(void* surface)
{
    if (surface == nullptr || s_Display == EGL_NO_DISPLAY)
        return false;
    return eglSwapBuffers(s_Display, static_cast<EGLSurface>(surface)) == EGL_TRUE;
}

void* GLContext::getProcAddress(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

GLContext::~GLContext()
{
    if (t_Current == this)
        setCurrentContext(nullptr);
    if (s_Display != EGL_NO_DISPLAY)
        eglDestroyContext(s_Display, static_cast<EGLContext>(m_Context));
}
} // namespace plat
