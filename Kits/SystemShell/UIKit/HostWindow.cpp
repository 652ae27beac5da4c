#include "Kits/SystemShell/UIKit/HostWindow.h"

#include <cstdlib>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include "Kits/SystemShell/Foundation/Log.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"

namespace plat
{
namespace
{
bool s_VideoReady = false;

constexpr uint32_t kGlReadFramebuffer = 0x8CA8;
constexpr uint32_t kGlDrawFramebuffer = 0x8CA9;
constexpr uint32_t kGlColorBufferBit = 0x4000;
constexpr uint32_t kGlLinear = 0x2601;
constexpr uint32_t kGlNearest = 0x2600;
constexpr uint32_t kGlRgba = 0x1908;
constexpr uint32_t kGlUnsignedByte = 0x1401;
constexpr uint32_t kGlPackAlignment = 0x0D05;
constexpr uint32_t kGlReadFramebufferBinding = 0x8CAA;
constexpr uint32_t kGlDrawFramebufferBinding = 0x8CA6;

struct PresentFunctions
{
    void (*bindFramebuffer)(uint32_t, uint32_t) = nullptr;
    void (*blitFramebuffer)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t,
                            uint32_t) = nullptr;
    void (*readPixels)(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, void*) = nullptr;
    void (*pixelStorei)(uint32_t, int32_t) = nullptr;
    void (*getIntegerv)(uint32_t, int32_t*) = nullptr;
    void (*viewport)(int32_t, int32_t, int32_t, int32_t) = nullptr;
};

const PresentFunctions& Functions()
{
    static const PresentFunctions s_Functions = [] {
        PresentFunctions f;
        f.bindFramebuffer =
            reinterpret_cast<decltype(f.bindFramebuffer)>(GLContext::getProcAddress("glBindFramebuffer"));
        f.blitFramebuffer =
            reinterpret_cast<decltype(f.blitFramebuffer)>(GLContext::getProcAddress("glBlitFramebuffer"));
        f.readPixels = reinterpret_cast<decltype(f.readPixels)>(GLContext::getProcAddress("glReadPixels"));
        f.pixelStorei = reinterpret_cast<decltype(f.pixelStorei)>(GLContext::getProcAddress("glPixelStorei"));
        f.getIntegerv = reinterpret_cast<decltype(f.getIntegerv)>(GLContext::getProcAddress("glGetIntegerv"));
        return f;
    }();
    return s_Functions;
}
} // namespace

bool HostWindow::initVideo(std::string& error)
{
    if (s_VideoReady)
        return true;
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
    {
        error = "no display to open a window on (DISPLAY is not set); run with -headless";
        return false;
    }
    // X11 only: the EGL surface needs the X window.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        error = std::string("cannot open the display ") + display + ": " + SDL_GetError();
        return false;
    }
    // The X11 connection SDL holds: a hidden probe window tells it.
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const bool gotInfo = probe != nullptr && SDL_GetWindowWMInfo(probe, &info) && info.subsystem == SDL_SYSWM_X11;
    void* x11Display = gotInfo ? static_cast<void*>(info.info.x11.display) : nullptr;
    if (probe != nullptr)
        SDL_DestroyWindow(probe);
    if (x11Display == nullptr || !GLContext::useX11Display(x11Display))
    {
        error = std::string("no EGL display on the X server ") + display;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    s_VideoReady = true;
    return true;
}

bool HostWindow::videoReady()
{
    return s_VideoReady;
}

void HostWindow::quitVideo()
{
    if (!s_VideoReady)
        return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    s_VideoReady = false;
}

std::shared_ptr<HostWindow> HostWindow::open(const std::string& title, int32_t width, int32_t height,
                                             std::string& error)
{
    if (!s_VideoReady && !initVideo(error))
        return nullptr;
    if (width <= 0 || height <= 0)
    {
        error = "bad window size";
        return nullptr;
    }
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                          height, SDL_WINDOW_SHOWN);
    if (window == nullptr)
    {
        error = std::string("cannot make a window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    {
        error = "the window is not an X11 window";
        SDL_DestroyWindow(window);
        return nullptr;
    }
    void* surface = GLContext::createWindowSurface(static_cast<uint64_t>(info.info.x11.window));
    if (surface == nullptr)
    {
        error = "no EGL surface for the window";
        SDL_DestroyWindow(window);
        return nullptr;
    }
    std::shared_ptr<HostWindow> host(new HostWindow());
    host->m_Window = window;
    host->m_Surface = surface;
    host->m_WindowId = SDL_GetWindowID(window);
    host->m_Width = width;
    host->m_Height = height;
    return host;
}

HostWindow::~HostWindow()
{
    close();
}

void HostWindow::close()
{
    if (m_Window == nullptr)
        return;
    GLContext* current = GLContext::currentContext();
    // The surface must not stay bound to a context when it goes.
    if (current != nullptr)
        GLContext::makeCurrentWithSurface(current, nullptr);
    GLContext::destroyWindowSurface(m_Surface);
    SDL_DestroyWindow(static_cast<SDL_Window*>(m_Window));
    m_Window = nullptr;
    m_Surface = nullptr;
}

void HostWindow::resize(int32_t width, int32_t height)
{
    if (m_Window == nullptr || width <= 0 || height <= 0 || (width == m_Width && height == m_Height))
        return;
    SDL_SetWindowSize(static_cast<SDL_Window*>(m_Window), width, height);
    m_Width = width;
    m_Height = height;
}

bool HostWindow::present(GLContext& context, uint32_t source, int32_t width, int32_t height)
{
    if (m_Window == nullptr || width <= 0 || height <= 0)
        return false;
    const PresentFunctions& gl = Functions();
    if (gl.blitFramebuffer == nullptr || gl.bindFramebuffer == nullptr)
        return false;
    GLContext* previous = GLContext::currentContext();
    if (!GLContext::makeCurrentWithSurface(&context, m_Surface))
        return false;
    // The engine's device keeps the framebuffers it bound and the pack alignment it set, and
    // binds them again only when it changes them: what the present binds and sets must not outlive
    // it (left bound, the window's framebuffer 0, which the off-screen steps cannot draw into,
    // took every later frame the device drew without a render target change in between).
    int32_t draw = 0, read = 0, packAlignment = 4;
    if (gl.getIntegerv != nullptr)
    {
        gl.getIntegerv(kGlDrawFramebufferBinding, &draw);
        gl.getIntegerv(kGlReadFramebufferBinding, &read);
        gl.getIntegerv(kGlPackAlignment, &packAlignment);
    }
    gl.bindFramebuffer(kGlReadFramebuffer, source);
    gl.bindFramebuffer(kGlDrawFramebuffer, 0);
    const bool sameSize = width == m_Width && height == m_Height;
    gl.blitFramebuffer(0, 0, width, height, 0, 0, m_Width, m_Height, kGlColorBufferBit,
                       sameSize ? kGlNearest : kGlLinear);
    if (m_Capture != nullptr)
    {
        gl.bindFramebuffer(kGlReadFramebuffer, 0);
        m_Capture->resize(size_t(m_Width) * size_t(m_Height) * 4);
        gl.pixelStorei(kGlPackAlignment, 1);
        gl.readPixels(0, 0, m_Width, m_Height, kGlRgba, kGlUnsignedByte, m_Capture->data());
        m_Capture = nullptr;
    }
    const bool swapped = GLContext::swapBuffers(m_Surface);
    gl.bindFramebuffer(kGlReadFramebuffer, uint32_t(read));
    gl.bindFramebuffer(kGlDrawFramebuffer, uint32_t(draw));
    if (gl.pixelStorei != nullptr)
        gl.pixelStorei(kGlPackAlignment, packAlignment);
    // Back to drawing off screen, as every other step of the shell expects.
    GLContext::makeCurrentWithSurface(previous != nullptr ? previous : &context, nullptr);
    if (swapped)
        ++m_Presents;
    return swapped;
}

bool HostWindow::hotkeyForKey(int32_t key, uint32_t modifiers, HostEvent& out)
{
    if ((modifiers & KMOD_CTRL) == 0)
        return false;
    switch (key)
    {
        case SDLK_UP: out = {HostEvent::Kind::Rotate, 1}; return true;
        case SDLK_DOWN: out = {HostEvent::Kind::Rotate, 2}; return true;
        case SDLK_LEFT: out = {HostEvent::Kind::Rotate, 3}; return true;
        case SDLK_RIGHT: out = {HostEvent::Kind::Rotate, 4}; return true;
        case SDLK_e: out = {HostEvent::Kind::ToggleExternalScreen, 0}; return true;
        case SDLK_h: out = {HostEvent::Kind::Home, 0}; return true;
        case SDLK_m: out = {HostEvent::Kind::MemoryWarning, 0}; return true;
        default: return false;
    }
}

void HostWindow::pumpEvents(const std::function<void(const HostEvent&)>& handler)
{
    if (!s_VideoReady)
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        HostEvent out{HostEvent::Kind::CloseRequested};
        bool deliver = false;
        switch (event.type)
        {
            case SDL_QUIT: deliver = true; break;
            case SDL_WINDOWEVENT:
                out.windowId = event.window.windowID;
                if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                    deliver = true;
                else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                    out.kind = HostEvent::Kind::FocusLost, deliver = true;
                else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                    out.kind = HostEvent::Kind::FocusGained, deliver = true;
                else if (event.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    out.kind = HostEvent::Kind::Minimized, deliver = true;
                else if (event.window.event == SDL_WINDOWEVENT_RESTORED)
                    out.kind = HostEvent::Kind::Restored, deliver = true;
                break;
            case SDL_KEYDOWN:
                if (event.key.repeat == 0)
                    deliver = hotkeyForKey(event.key.keysym.sym, event.key.keysym.mod, out);
                if (!deliver && (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER))
                    out.kind = HostEvent::Kind::KeyReturn, deliver = true;
                else if (!deliver && event.key.keysym.sym == SDLK_ESCAPE)
                    out.kind = HostEvent::Kind::KeyEscape, deliver = true;
                out.windowId = event.key.windowID;
                break;
            case SDL_TEXTINPUT:
                out.kind = HostEvent::Kind::TextInput;
                out.text = event.text.text;
                out.windowId = event.text.windowID;
                deliver = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT)
                {
                    out.kind =
                        event.type == SDL_MOUSEBUTTONDOWN ? HostEvent::Kind::MouseDown : HostEvent::Kind::MouseUp;
                    out.x = event.button.x;
                    out.y = event.button.y;
                    out.windowId = event.button.windowID;
                    out.ctrl = (SDL_GetModState() & KMOD_CTRL) != 0;
                    deliver = true;
                }
                break;
            case SDL_MOUSEMOTION:
                if ((event.motion.state & SDL_BUTTON_LMASK) != 0)
                {
                    out.kind = HostEvent::Kind::MouseMove;
                    out.x = event.motion.x;
                    out.y = event.motion.y;
                    out.windowId = event.motion.windowID;
                    out.ctrl = (SDL_GetModState() & KMOD_CTRL) != 0;
                    deliver = true;
                }
                break;
            default: break;
        }
        if (deliver && handler)
            handler(out);
    }
}
} // namespace plat
