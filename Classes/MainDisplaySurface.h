#pragma once
// MainDisplaySurface: the main display's system buffers when the OpenGL ES device draws
// headless: a framebuffer with an RGBA8 colour renderbuffer and a depth-stencil renderbuffer at
// the screen's pixel size, made on the GL context current on this thread. The device draws into
// the framebuffer; present counts the frame and reads its pixels back when a capture is due.
// With 2 or more samples both renderbuffers are multisampled and a single-sampled colour
// renderbuffer of its own framebuffer takes the resolve at present.
//
//     MainDisplaySurface surface;
//     if (surface.create(1334, 750, true, 4)) ... // the drawn framebuffer is left bound
//     surface.resolve();                          // at present: multisampled into the resolved
//     surface.readPixels(rgba);                   // bottom row first, 4 bytes a pixel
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
    // samples above 1 ask for multisampled buffers: clamped to what the context offers, and
    // single-sampled when the caller found no multisampling (samples 0 or 1). apple selects the
    // OpenGL ES 2 extension's calls instead of the core ones.
    bool create(int32_t width, int32_t height, bool depth, int32_t samples = 0, bool apple = false);
    // Deletes the GL objects; only while their context is current.
    void destroy();
    bool exists() const { return m_Framebuffer != 0; }
    // Multisampled buffers: the drawn colour resolved into the single-sampled renderbuffer, the
    // depth and stencil dropped (nothing reads them after the frame). Leaves the drawn framebuffer
    // bound. Nothing to do (true) when single-sampled; false without a surface.
    bool resolve();
    // The presented pixels (the resolved ones when multisampled), bottom row first, RGBA; false
    // without a surface.
    bool readPixels(std::vector<uint8_t>& rgba);

    int32_t width() const { return m_Width; }
    int32_t height() const { return m_Height; }
    // The framebuffer the device draws into (the multisampled one when there are samples).
    uint32_t framebuffer() const { return m_Framebuffer; }
    // The framebuffer holding what is presented: the resolved one, or the drawn one.
    uint32_t presentedFramebuffer() const { return m_ResolveFramebuffer != 0 ? m_ResolveFramebuffer : m_Framebuffer; }
    // 0 when single-sampled.
    int32_t samples() const { return m_Samples; }

private:
    uint32_t m_Framebuffer = 0;
    uint32_t m_Color = 0;
    uint32_t m_Depth = 0;
    uint32_t m_ResolveFramebuffer = 0;
    uint32_t m_ResolveColor = 0;
    int32_t m_Samples = 0;
    bool m_Apple = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};

// The screen's size in pixels for the hardware model of "-device" ("iphone", "ipad", "small",
// empty: the machine's own, which answers like "iphone") and an optional "-screen WxH@S" that
// overrides it (points times scale). False for a malformed "-screen" value.
bool MainDisplayPixelSize(const char* device, const char* screen, int32_t& width, int32_t& height);
