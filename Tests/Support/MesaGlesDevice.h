#pragma once
// The OpenGL ES device on a surfaceless Mesa context, started the way the drawn tests start it:
// the capability records reset, a new ES 3 context made current, the device started at a level
// and made the main and the real device. Closing puts back the devices installed before, destroys
// the device and resets the capability records again.
//
//     MesaGlesDevice mesa;
//     if (!mesa.Open(kGlesLevelES3))
//         GTEST_SKIP() << "no surfaceless Mesa context";
//     ASSERT_NE(mesa.device, nullptr);   // it started
//     ... mesa.device->SetBackBufferWithFramebuffer(...) ...
//     mesa.Close();                      // also at destruction
//
// Main thread; one at a time.

#include <cstdint>
#include <memory>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

class MesaGlesDevice
{
public:
    MesaGlesDevice() = default;
    ~MesaGlesDevice() { Close(); }
    MesaGlesDevice(const MesaGlesDevice&) = delete;
    MesaGlesDevice& operator=(const MesaGlesDevice&) = delete;

    // False when Mesa gives no context (nothing else done). Otherwise the device (`made`, or a
    // plain GfxDeviceGLES) is started at `level` and installed; `device` stays null when it does
    // not start.
    bool Open(int32_t level, std::unique_ptr<GfxDeviceGLES> made = nullptr);
    // Uninstalls and destroys the device and resets the capability records; the context stays
    // current. Nothing when nothing was opened.
    void Close();

    std::shared_ptr<plat::GLContext> context;
    std::unique_ptr<GfxDeviceGLES> device;

private:
    GfxDevice* m_Previous = nullptr;
    GfxDevice* m_PreviousReal = nullptr;
    bool m_Installed = false;
};
