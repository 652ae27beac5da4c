#include "Tests/Support/MesaGlesDevice.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"

bool MesaGlesDevice::Open(int32_t level, std::unique_ptr<GfxDeviceGLES> made)
{
    GetGraphicsCaps().ResetToDefaults();
    ResetGraphicsCapsGLES(GetGlesCaps());
    context = plat::GLContext::create(3);
    if (context == nullptr || !plat::GLContext::setCurrentContext(context.get()))
        return false;
    std::unique_ptr<GfxDeviceGLES> started = made != nullptr ? std::move(made) : std::make_unique<GfxDeviceGLES>();
    if (!started->Init(level))
        return true;
    device = std::move(started);
    // The real device when another is the main one: both are put back.
    m_Previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    m_PreviousReal = GetRealGfxDevicePointer() != m_Previous ? GetRealGfxDevicePointer() : nullptr;
    SetGfxDevice(device.get());
    SetRealGfxDevice(device.get());
    m_Installed = true;
    return true;
}

void MesaGlesDevice::Close()
{
    if (m_Installed)
    {
        SetGfxDevice(m_Previous);
        SetRealGfxDevice(m_PreviousReal);
        m_Installed = false;
    }
    if (device == nullptr)
        return;
    device.reset();
    GetGraphicsCaps().ResetToDefaults();
    ResetGraphicsCapsGLES(GetGlesCaps());
}
