#pragma once
// plat::HostWindow: a window on the machine's desktop (SDL2 over X11) that a layer shows on.
// Its pixels come from an EGL window surface on the X11 window SDL made; SDL's own GL is unused.
//
//     std::string error;
//     if (!plat::HostWindow::initVideo(error)) { fprintf(stderr, "%s\n", error.c_str()); exit(1); }
//     auto window = plat::HostWindow::open("Quellin", 750, 1334, error);
//     window->present(*context, framebuffer, 750, 1334);   // blit into framebuffer 0, swap
//     plat::HostWindow::pumpEvents(handler);                 // once per run-loop turn
//
// initVideo opens the X11 display ($DISPLAY) and makes it the GL contexts' EGL display, so it
// comes before the first GL context. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kits/SystemShell/UIKit/Geometry.h"

namespace plat
{
class GLContext;

// What a layer presents into.
class HostSurface
{
public:
    virtual ~HostSurface() = default;
    virtual Size pixelSize() const = 0;
    // Copies the top-left `width` x `height` of framebuffer `source` (of `context`'s share group)
    // scaled onto the whole surface and shows it. False when the surface is gone.
    virtual bool present(GLContext& context, uint32_t source, int32_t width, int32_t height) = 0;
    virtual void resize(int32_t width, int32_t height) = 0;
};

// A host event the shell acts on.
struct HostEvent
{
    enum class Kind
    {
        CloseRequested, // the window's close button, or the session asks to quit
        Rotate,         // Ctrl+arrow: orientation in `value`
        ToggleExternalScreen,
        MouseDown,
        MouseMove,
        MouseUp,
        FocusLost,
        FocusGained,
        Minimized,
        Restored,
        Home,          // Ctrl+H: the home button (to the background, or back again)
        MemoryWarning, // Ctrl+M: the system asks the application to free memory
        TextInput,     // typed text in `text` (UTF-8)
        KeyReturn,
        KeyEscape,
    };
    Kind kind;
    int32_t value = 0;
    double x = 0, y = 0; // window pixels
    uint32_t windowId = 0;
    bool ctrl = false; // mouse events: a Ctrl key was held
    std::string text{};
};

class HostWindow : public HostSurface
{
public:
    // SDL video and the EGL display of its X server; false with the reason (no $DISPLAY,
    // the server refuses, EGL has no X11 platform).
    static bool initVideo(std::string& error);
    static bool videoReady();
    // Shuts SDL video down (after every window closed).
    static void quitVideo();
    // A shown window of the size in pixels, with its EGL surface; null with the reason.
    static std::shared_ptr<HostWindow> open(const std::string& title, int32_t width, int32_t height,
                                            std::string& error);
    // Delivers the pending host events, none of which waits.
    static void pumpEvents(const std::function<void(const HostEvent&)>& handler);
    // Translates one key press (SDL key code, modifier bits) into a shell event, or false.
    static bool hotkeyForKey(int32_t key, uint32_t modifiers, HostEvent& out);

    ~HostWindow() override;
    Size pixelSize() const override { return {double(m_Width), double(m_Height)}; }
    bool present(GLContext& context, uint32_t source, int32_t width, int32_t height) override;
    void resize(int32_t width, int32_t height) override;
    void close();
    bool isOpen() const { return m_Window != nullptr; }
    uint32_t windowId() const { return m_WindowId; }
    uint64_t presentCount() const { return m_Presents; }
    // The EGL window surface (comparisons against direct EGL calls).
    void* eglSurface() const { return m_Surface; }

    // Reads framebuffer 0 right after the next present's copy (bottom row first, RGBA), before
    // the swap: what the window shows from then on.
    void captureNextPresent(std::vector<uint8_t>* out) { m_Capture = out; }

private:
    HostWindow() = default;

    void* m_Window = nullptr;  // SDL_Window
    void* m_Surface = nullptr; // EGLSurface
    uint32_t m_WindowId = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    uint64_t m_Presents = 0;
    std::vector<uint8_t>* m_Capture = nullptr;
};
} // namespace plat
