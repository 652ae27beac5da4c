#include "Runtime/GfxDevice/metal/ShellMetalDisplay.h"

namespace
{
MetalShellHooks s_Hooks;
} // namespace

void SetMetalShellHooks(const MetalShellHooks& hooks)
{
    s_Hooks = hooks;
}

const MetalShellHooks& GetMetalShellHooks()
{
    return s_Hooks;
}

ShellMetalDisplay::ShellMetalDisplay(mtl::Device* device, mtl::CommandQueue* queue)
    : MetalDisplay(device, mtl::Retain(queue), 0, 0)
{
}

void ShellMetalDisplay::StartFrameRendering(GfxDeviceMetal&)
{
    if (s_Hooks.beginFrame != nullptr)
        s_Hooks.beginFrame();
    m_Color = s_Hooks.colorSurface != nullptr ? s_Hooks.colorSurface() : nullptr;
    m_Depth = s_Hooks.depthSurface != nullptr ? s_Hooks.depthSurface() : nullptr;
    if (m_Color != nullptr)
    {
        m_Width = m_Color->width;
        m_Height = m_Color->height;
    }
}

void ShellMetalDisplay::Present(GfxDeviceMetal& device)
{
    if (device.GetCurrentCommandBuffer() == nullptr || s_Hooks.present == nullptr)
        return;
    s_Hooks.present();
    ++m_PresentCount;
}

void ShellMetalDisplay::EndFrameRendering()
{
    if (s_Hooks.endFrame != nullptr)
        s_Hooks.endFrame();
}

void ShellMetalDisplay::ReleaseSurfaces(GfxDeviceMetal&)
{
    m_Color = nullptr;
    m_Depth = nullptr;
}

ShellMetalDisplay* CreateShellMetalDisplay()
{
    if (s_Hooks.device == nullptr || s_Hooks.commandQueue == nullptr || s_Hooks.initMainDisplayRendering == nullptr)
        return nullptr;
    mtl::Device* device = s_Hooks.device();
    if (device == nullptr || !s_Hooks.initMainDisplayRendering(3))
        return nullptr;
    mtl::CommandQueue* queue = s_Hooks.commandQueue();
    if (queue == nullptr)
        return nullptr;
    return new ShellMetalDisplay(device, queue);
}
