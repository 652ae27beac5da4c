#pragma once
// What the canvas benchmarks draw into: a test device that keeps the bytes of every buffer
// write (so the geometry jobs do their real work) and an 800 x 600 screen for the overlays.
//
//     SetGfxDevice(new CanvasBenchDevice());
//     CameraHooks hooks;
//     hooks.getScreenSize = &CanvasBenchScreenSize;
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"

class CanvasBenchDevice : public TestGfxDevice
{
public:
    void UpdateBuffer(GfxBuffer* buffer, int32_t, int32_t, uint32_t size, const void*, uint32_t) override
    {
        auto* test = static_cast<TestGfxBuffer*>(buffer);
        test->bytes.resize(size);
        test->SetBufferSize(size);
    }
    void EndBufferWrite(GfxBuffer*, uint32_t) override {}
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo&) override { return nullptr; }
};

inline void CanvasBenchScreenSize(int32_t& w, int32_t& h)
{
    w = 800;
    h = 600;
}
