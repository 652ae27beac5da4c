#pragma once
// The table of small scenes the OpenGL ES device draws into a 64x64 back buffer: each row sets
// state and draws through any GfxDevice (the GLES device itself, or a device client in front
// of it), then names pixels that must hold. Shared by the device's own tests and by the
// threaded client's tests, which draw the same rows through the render thread.

#include <cstdint>
#include <ostream>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"

namespace glesscenes
{
struct Vertex
{
    float x, y, z;
    uint8_t rgba[4];
};

constexpr int32_t kSize = 64;

struct Rgba
{
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& c)
{
    return out << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}

inline constexpr Rgba kRed = {255, 0, 0, 255};
inline constexpr Rgba kGreen = {0, 255, 0, 255};
inline constexpr Rgba kBlue = {0, 0, 255, 255};
inline constexpr Rgba kBlack = {0, 0, 0, 255};

inline std::vector<Vertex> Quad(float x0, float y0, float x1, float y1, float z, Rgba c)
{
    // Clockwise seen from the viewer: the engine's front faces.
    const Vertex a = {x0, y0, z, {c.r, c.g, c.b, c.a}}, b = {x0, y1, z, {c.r, c.g, c.b, c.a}};
    const Vertex d = {x1, y1, z, {c.r, c.g, c.b, c.a}}, e = {x1, y0, z, {c.r, c.g, c.b, c.a}};
    return {a, b, d, a, d, e};
}

// Where a scene draws: the device and the declaration of Vertex (position, then colour).
struct SceneCanvas
{
    GfxDevice& device;
    VertexDeclaration* declaration;

    void ClearTo(Rgba c)
    {
        const float color[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
        device.Clear(kGfxClearAll, color, 1.0f, 0);
    }
    // One draw of a vertex buffer made for it and deleted after it.
    void Draw(const std::vector<Vertex>& vertices)
    {
        GfxBuffer* buffer = device.CreateVertexBuffer();
        device.UpdateBuffer(buffer, 0, 0, uint32_t(vertices.size() * sizeof(Vertex)), vertices.data(), 0);
        const VertexStreamSource stream = {buffer, sizeof(Vertex)};
        const DrawBuffersRange range = {kPrimitiveTriangles, 0, 0, 0, 0, uint32_t(vertices.size()), 1};
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration);
        device.DeleteBuffer(buffer);
    }
};

// One scene per row: state set-up and drawing, then the pixels that must hold.
struct Scene
{
    const char* name;
    void (*draw)(SceneCanvas& canvas, GfxDevice& device);
    struct Probe
    {
        int x, y;
        Rgba expected;
    };
    std::vector<Probe> probes;
};

inline GfxDepthState Depth(uint8_t write, uint8_t function)
{
    return {write, function};
}

// Each row expects the colour program bound (vertex colour out), no culling and a cleared
// state before it runs.
inline const std::vector<Scene>& Scenes()
{
    static const std::vector<Scene> scenes = {
        {"clear",
         [](SceneCanvas& s, GfxDevice&) { s.ClearTo(kBlue); },
         {{0, 0, kBlue}, {63, 63, kBlue}, {31, 17, kBlue}}},
        {"vertex-coloured triangle",
         [](SceneCanvas& s, GfxDevice&) {
             s.ClearTo(kBlack);
             s.Draw({{-1, -1, 0, {255, 0, 0, 255}}, {-1, 1, 0, {255, 0, 0, 255}}, {1, -1, 0, {255, 0, 0, 255}}});
         },
         {{2, 2, kRed}, {10, 40, kRed}, {61, 61, kBlack}, {60, 50, kBlack}}},
        {"depth less keeps the nearer quad",
         [](SceneCanvas& s, GfxDevice& d) {
             s.ClearTo(kBlack);
             d.SetDepthState(d.CreateDepthState(Depth(1, 2)));
             s.Draw(Quad(-1, -1, 1, 1, 0.0f, kRed));
             s.Draw(Quad(-1, -1, 0, 1, 0.5f, kGreen));
         },
         {{10, 10, kRed}, {50, 10, kRed}}},
        {"depth greater lets the farther quad through",
         [](SceneCanvas& s, GfxDevice& d) {
             s.ClearTo(kBlack);
             d.SetDepthState(d.CreateDepthState(Depth(1, 8)));
             s.Draw(Quad(-1, -1, 1, 1, 0.0f, kRed));
             d.SetDepthState(d.CreateDepthState(Depth(1, 5)));
             s.Draw(Quad(-1, -1, 0, 1, 0.5f, kGreen));
         },
         {{10, 10, kGreen}, {50, 10, kRed}}},
        {"alpha blend one half",
         [](SceneCanvas& s, GfxDevice& d) {
             s.ClearTo(kBlack);
             GfxBlendState blend = {};
             blend.targets[0] = {15, 5, 7, 1, 0, 0, 0, 0};
             d.SetBlendState(d.CreateBlendState(blend));
             s.Draw(Quad(-1, -1, 1, 1, 0.0f, {255, 255, 255, 128}));
         },
         {{30, 30, {128, 128, 128, 128}}}},
        {"scissor",
         [](SceneCanvas& s, GfxDevice& d) {
             s.ClearTo(kBlack);
             d.SetScissorRect({0, 0, 16, 16});
             s.Draw(Quad(-1, -1, 1, 1, 0.0f, kRed));
             d.DisableScissor();
         },
         {{5, 5, kRed}, {15, 15, kRed}, {16, 5, kBlack}, {40, 40, kBlack}}},
        {"viewport",
         [](SceneCanvas& s, GfxDevice& d) {
             s.ClearTo(kBlack);
             d.SetViewport({32, 32, 32, 32});
             s.Draw(Quad(-1, -1, 1, 1, 0.0f, kRed));
             d.SetViewport({0, 0, kSize, kSize});
         },
         {{40, 40, kRed}, {63, 63, kRed}, {31, 40, kBlack}, {5, 5, kBlack}}},
        {"back culling removes a counter-clockwise quad",
         [](SceneCanvas& s, GfxDevice& d) {
             s.ClearTo(kBlack);
             d.SetRasterState(d.CreateRasterState({2, 0.0f, 0.0f}));
             s.Draw(Quad(-1, -1, 0, 1, 0.0f, kRed));  // clockwise: kept
             s.Draw(Quad(1, -1, 0, 1, 0.0f, kGreen)); // mirrored: removed
         },
         {{10, 10, kRed}, {50, 10, kBlack}}},
        {"odd negative scale flips the winding",
         [](SceneCanvas& s, GfxDevice& d) {
             s.ClearTo(kBlack);
             d.SetRasterState(d.CreateRasterState({2, 0.0f, 0.0f}));
             d.SetOddNegativeScale(true);
             s.Draw(Quad(-1, -1, 0, 1, 0.0f, kRed));
             s.Draw(Quad(1, -1, 0, 1, 0.0f, kGreen));
             d.SetOddNegativeScale(false);
         },
         {{10, 10, kBlack}, {50, 10, kGreen}}},
        {"front culling",
         [](SceneCanvas& s, GfxDevice& d) {
             s.ClearTo(kBlack);
             d.SetRasterState(d.CreateRasterState({1, 0.0f, 0.0f}));
             s.Draw(Quad(-1, -1, 0, 1, 0.0f, kRed));
             s.Draw(Quad(1, -1, 0, 1, 0.0f, kGreen));
         },
         {{10, 10, kBlack}, {50, 10, kGreen}}},
        {"stencil reference and mask",
         [](SceneCanvas& s, GfxDevice& d) {
             s.ClearTo(kBlack);
             // Write 3 in the left half, then draw where (stencil & 1) == (5 & 1).
             const GfxStencilState write = {1, 255, 255, 0, 8, 2, 0, 0, 8, 2, 0, 0};
             d.SetStencilState(d.CreateStencilState(write), 3);
             s.Draw(Quad(-1, -1, 0, 1, 0.0f, kRed));
             const GfxStencilState test = {1, 1, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0};
             d.SetStencilState(d.CreateStencilState(test), 5);
             s.Draw(Quad(-1, -1, 1, 1, 0.0f, kGreen));
         },
         {{10, 10, kGreen}, {50, 10, kBlack}}},
        {"blend write mask 0 writes no colour",
         [](SceneCanvas& s, GfxDevice& d) {
             s.ClearTo(kBlue);
             GfxBlendState blend = {};
             blend.targets[0] = {0, 1, 0, 1, 0, 0, 0, 0};
             d.SetBlendState(d.CreateBlendState(blend));
             s.Draw(Quad(-1, -1, 1, 1, 0.0f, kRed));
         },
         {{30, 30, kBlue}}},
    };
    return scenes;
}
} // namespace glesscenes
