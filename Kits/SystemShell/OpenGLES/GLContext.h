#pragma once
// plat::GLContext: the GL context role of the platform (current context per thread, share
// groups) over EGL on Mesa. One EGL display on the surfaceless platform serves every context;
// contexts are made without a config and always current without a surface, so all rendering
// goes to framebuffer objects.
//
//     std::shared_ptr<plat::GLContext> context = plat::GLContext::create(3);
//     if (context && plat::GLContext::setCurrentContext(context.get())) ...
//     plat::GLContext::setCurrentContext(nullptr);   // nothing current on this thread
//
// A context is current on at most one thread at a time; each thread keeps its own current one.

#include <cstdint>
#include <memory>

namespace plat
{
class GLContext
{
public:
    // apiLevel 2 (OpenGL ES 2) or 3 (OpenGL ES 3.x); shareWith joins its share group (textures,
    // buffers, programs are seen by both). Null, with one log line carrying the EGL error code,
    // when there is no display or the driver refuses the context.
    static std::shared_ptr<GLContext> create(int apiLevel, const GLContext* shareWith = nullptr);

    // Makes the context current on the calling thread (null: none). False, with a log line,
    // when EGL refuses; the thread's current context is then unchanged.
    static bool setCurrentContext(GLContext* context);
    // The calling thread's current context, or null.
    static GLContext* currentContext();

    // Windowed runs: contexts and window surfaces live on the X11 display the host window
    // system opened (an X11 `Display*`). Call before the first context is made; false (logged)
    // when EGL has no display for it, or when contexts exist already on another display.
    static bool useX11Display(void* x11Display);
    // An EGL window surface over an X11 window (its XID), or null (logged). Destroy it with
    // destroyWindowSurface before the window goes.
    static void* createWindowSurface(uint64_t x11Window);
    static void destroyWindowSurface(void* surface);
    // Makes `context` current on this thread drawing into `surface` (null: surfaceless again).
    static bool makeCurrentWithSurface(GLContext* context, void* surface);
    // Shows the surface's back buffer (the X server has no vsync: this does not wait).
    static bool swapBuffers(void* surface);

    // The address of a GL or EGL function by name. Never a test of existence: the driver
    // answers a non-null address for any name.
    static void* getProcAddress(const char* name);

    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    int apiLevel() const { return m_ApiLevel; }
    // The native handle (never 0), stable for the context's life.
    uint64_t handle() const { return reinterpret_cast<uint64_t>(m_Context); }

private:
    GLContext(void* context, int apiLevel) : m_Context(context), m_ApiLevel(apiLevel) {}

    void* m_Context;
    int m_ApiLevel;
};
} // namespace plat
