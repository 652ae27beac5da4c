#pragma once
// The native plug-in interface registry: native components linked into the program publish
// tables of functions under 128-bit identifiers and find each other's tables by identifier.
// The engine publishes one table itself, the graphics interface, through which a plug-in learns
// the current renderer and hears graphics-device events.
//
//     PluginInterfaceRegistry* registry = GetPluginInterfaceRegistry();
//     const GraphicsPluginInterface* gfx = static_cast<const GraphicsPluginInterface*>(
//         registry->LookupInterface(kGraphicsPluginInterfaceGUID));
//     if (gfx != nullptr)
//         gfx->AddDeviceEventCallback(&OnDeviceEvent);      // (event: 0 created, 1 shut down)
//
// The registry lives from the static initialisation pass (order -1) to the static clean-up;
// the graphics table is published at order 0, before any engine code runs. Identifiers order by
// the first half, then the second, as unsigned numbers; a published pointer stays until the
// clean-up; publishing an identifier twice keeps the first pointer. Not locked: written at static
// initialisation and by plug-ins on the main thread.

#include <cstdint>

struct PluginInterfaceGUID
{
    uint64_t first;
    uint64_t second;
};

struct PluginInterfaceRegistry
{
    // The pointer published under the identifier, or null.
    void* (*LookupInterface)(PluginInterfaceGUID identifier);
    // Adds the pair; an identifier already present keeps its pointer.
    void (*PublishInterface)(PluginInterfaceGUID identifier, void* pointer);
};

typedef void (*GraphicsDeviceEventCallback)(int32_t eventType);

// The engine's own table, in this order.
struct GraphicsPluginInterface
{
    // 8 OpenGL ES 2, 11 OpenGL ES 3, 16 Metal; 4 until a device reported its initialisation.
    int32_t (*CurrentRenderer)();
    // Appends the callback (no user datum); the 65th registration is logged and refused.
    void (*AddDeviceEventCallback)(GraphicsDeviceEventCallback callback);
    // Removes the first plain entry of the callback; later entries move down one place.
    void (*RemoveDeviceEventCallback)(GraphicsDeviceEventCallback callback);
};

constexpr PluginInterfaceGUID kGraphicsPluginInterfaceGUID = {0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull};
// Tables other parts of the system publish and look up.
constexpr PluginInterfaceGUID kMetalPluginInterfaceGUID = {0x992C8EAEA95811E5ull, 0x9A62C4B5B9876117ull};
constexpr PluginInterfaceGUID kVRPluginInterfaceGUID = {0x3C1FEEFF22F14E65ull, 0x80CCBA4F19682DF3ull};

// The registry record; its functions do nothing (lookups answer null) outside the registry's
// lifetime.
PluginInterfaceRegistry* GetPluginInterfaceRegistry();
