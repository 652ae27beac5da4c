#pragma once
// The display the Metal device presents to in the player: the platform layer's main display.
// The device takes the shell's Metal device and the main display record's command queue; each
// frame the shell's displays acquire their drawables (its begin-frame step) and the device
// renders into the main display's engine surfaces; the present runs the shell's present callback
// (every display prepares and presents its drawable on the device's command buffer), after which
// the shell's end-frame step lets the drawables go. The shell reaches no further: its functions
// come in as hooks the engine start-up installs.
//
//     SetMetalShellHooks(hooks);                 // engine start-up, from the shell's functions
//     ShellMetalDisplay* display = CreateShellMetalDisplay();   // null without a shell device
//     SetMetalDisplay(display);                  // renderer code 16 makes the device over it

#include <cstdint>

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

struct MetalShellHooks
{
    bool (*initMainDisplayRendering)(uint32_t flags) = nullptr;
    mtl::Device* (*device)() = nullptr;
    mtl::CommandQueue* (*commandQueue)() = nullptr;
    void (*beginFrame)() = nullptr;
    RenderSurfaceBase* (*colorSurface)() = nullptr;
    RenderSurfaceBase* (*depthSurface)() = nullptr;
    void (*present)() = nullptr;
    void (*endFrame)() = nullptr;
};
void SetMetalShellHooks(const MetalShellHooks& hooks);
const MetalShellHooks& GetMetalShellHooks();

class ShellMetalDisplay : public MetalDisplay
{
public:
    ShellMetalDisplay(mtl::Device* device, mtl::CommandQueue* queue);
    void StartFrameRendering(GfxDeviceMetal& device) override;
    void Present(GfxDeviceMetal& device) override;
    void EndFrameRendering() override;
    // The surfaces are the shell's: the device only forgets them.
    void ReleaseSurfaces(GfxDeviceMetal& device) override;
};

// Asks the shell's main display to initialise rendering and makes the display over the shell's
// device and the record's queue; null when the shell has no Metal device or record (hooks unset).
// The caller owns it.
ShellMetalDisplay* CreateShellMetalDisplay();
