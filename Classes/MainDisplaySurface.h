#pragma once
// MainDisplaySurface: the main display's system buffers when the OpenGL ES device draws
// headless: a framebuffer with an RGBA8 colour renderbuffer and a depth-stencil renderbuffer at
// the screen's pixel size, made on the GL context current on this thread. The device draws into
// the framebuffer; present counts the frame and reads its pixels back when a capture is due.
//
//     MainDisplaySurface surface;
//     if (surface.create(1334, 750, true)) ...   // the framebuffer is left bound
//     surface.readPixels(rgba);                    // bottom row first, 4 bytes a pixel
//
// GL functions come through the platform's GL context (plat::GLContext::getProcAddress), so the
// shell links no GL library of its own.

#include <cstdint>
#include <vector>

class MainDisplaySurface
{
public:
    MainDisplaySurface() = default;
    ~MainDisplaySurface() = default;

    // False (nothing made) without a current context, or when the framebuffer is incomplete.
    bool create(int32_t width, int32_t height, bool depth);
    // Deletes the GL objects; only while their context is current.
    void destroy();
    bool exists() const { return m_Framebuffer != 0; }
    // The framebuffer's pixels, bottom row first, RGBA; false without a surface.
    bool readPixels(std::vector<uint8_t>& rgba);

    int32_t width() const { return m_Width; }
    int32_t height() const { return m_Height; }
    uint32_t framebuffer() const { return m_Framebuffer; }

private:
    uint32_t m_Framebuffer = 0;
    uint32_t m_Color = 0;
    uint32_t m_Depth = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};

// The screen's size in pixels for the hardware model of "-device" ("iphone", "ipad", "small",
// empty: the machine's own, which answers like "iphone") and an optional "-screen WxH@S" that
// overrides it (points times scale). False for a malformed "-screen" value.
bool MainDisplayPixelSize(const char* device, const char* screen, int32_t& width, int32_t& height);
