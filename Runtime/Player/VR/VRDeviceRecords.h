#pragma once
// The records a VR device plug-in shares with the engine, byte for byte: the device definition it
// registers, the state block the engine hands to its Initialize and reads afterwards, the node and
// controller records it fills each frame, and the registration table it finds on the native
// plug-in interface registry.
//
//     static bool MyInitialize(VRDeviceState* state, bool enabled) { ... fill the state ... }
//     VRDeviceDefinition definition = {};
//     std::strncpy(definition.name, "MyHeadset", sizeof(definition.name) - 1);
//     definition.initialize = &MyInitialize;
//     auto* table = static_cast<const VRPluginInterface*>(
//         GetPluginInterfaceRegistry()->LookupInterface(kVRPluginInterfaceGUID));
//     table->RegisterDevice(&definition);          // copied: the plug-in may reuse its record
//
// Every function pointer may be null (absent). The layouts are fixed (the static_asserts below);
// a plug-in built against them keeps working when the engine's own classes change.

#include <cstddef>
#include <cstdint>

struct VRDeviceState;

// A tracked node as EnumerateNode reports it: name, position, rotation (x, y, z, w).
struct VRNodeRecord
{
    char name[64];
    float position[3];
    float rotation[4];
};

// One controller of FillControllerInput. An empty name ends the list; an axis of 255 and a button
// of -1 carry no value.
struct VRControllerRecord
{
    static constexpr int32_t kAxisCount = 28;
    static constexpr int32_t kButtonCount = 20;
    static constexpr float kNoAxisValue = 255.0f;
    char name[64];
    float axes[kAxisCount];
    int8_t buttons[kButtonCount];
};
static_assert(sizeof(VRControllerRecord) == 196, "controller record size");
static_assert(offsetof(VRControllerRecord, axes) == 64 && offsetof(VRControllerRecord, buttons) == 176,
              "controller record layout");

// A device's definition: names, two flags and the device's optional entry points.
struct VRDeviceDefinition
{
    static constexpr size_t kNameLength = 64;
    char name[kNameLength];
    char secondName[kNameLength];
    uint8_t reserved128[133];
    uint8_t definitionFlagActive; // 261: IsDefinitionFlagActive
    uint8_t definitionFlag;       // 262: GetDefinitionFlag, SetupEye's stereo target selection
    uint8_t reserved263;
    bool (*initialize)(VRDeviceState* state, bool enabled); // 264
    bool (*isReady)(void* tracker);                         // 272
    int32_t (*checkAdapter)();                              // 280: non-zero on success
    const uint8_t* (*getAudioOutputDriverId)();             // 288: 16 bytes or null
    const uint8_t* (*getAudioInputDriverId)();              // 296: 16 bytes or null
    uint8_t reserved304[384];
};
static_assert(sizeof(VRDeviceDefinition) == 688, "definition size");
static_assert(offsetof(VRDeviceDefinition, secondName) == 64, "definition layout");
static_assert(offsetof(VRDeviceDefinition, definitionFlagActive) == 261, "definition layout");
static_assert(offsetof(VRDeviceDefinition, definitionFlag) == 262, "definition layout");
static_assert(offsetof(VRDeviceDefinition, initialize) == 264, "definition layout");
static_assert(offsetof(VRDeviceDefinition, isReady) == 272, "definition layout");
static_assert(offsetof(VRDeviceDefinition, checkAdapter) == 280, "definition layout");
static_assert(offsetof(VRDeviceDefinition, getAudioOutputDriverId) == 288, "definition layout");
static_assert(offsetof(VRDeviceDefinition, getAudioInputDriverId) == 296, "definition layout");

// Eye-texture layouts (masks of the accepted ones).
enum VREyeTextureLayout : int32_t
{
    kVRLayoutSeparate = 1,
    kVRLayoutDoubleWide = 2,
    kVRLayoutArray = 4,
};

// The device's state: zeroed by the engine, filled by the definition's Initialize.
struct VRDeviceState
{
    char model[64];                                   // 0
    float fieldOfView;                                // 64: vertical, degrees
    float aspect;                                     // 68
    float overrideViewport[4];                        // 72: x, y, width, height (with overrideViewportFlag)
    float mirrorRect[4];                              // 88: the mirror's source rectangle (with mirrorRectFlag)
    uint8_t reserved104[4];                           // 104
    int32_t acceptedLayouts;                          // 108: mask of VREyeTextureLayout
    uint8_t staging;                                  // 112: set by the engine with stereo instancing
    uint8_t reserved113[3];                           // 113
    uint32_t eyeWidth;                                // 116: 0 = half the screen width
    uint32_t eyeHeight;                               // 120: 0 = the screen height
    int32_t eyeTextureSetCount;                       // 124: 0 = no engine eye textures
    uint8_t flip;                                     // 128
    uint8_t reserved129[3];                           // 129
    int32_t colorFormat;                              // 132: render-texture format
    uint8_t depthFlag;                                // 136: 16-bit depth when the player settings ask for it
    uint8_t reserved137[3];                           // 137
    int32_t mirrorMode;                               // 140: 0 none, 1 left, 2 right, 3 both
    uint8_t frameBeginFlag;                           // 144
    uint8_t reserved145[3];                           // 145
    int32_t submitMode;                               // 148: 1 or 2
    uint8_t reserved152[4];                           // 152
    uint8_t noCulling;                                // 156: GetCullingFlag reports it inverted
    uint8_t flipEyeOffset;                            // 157
    uint8_t wantsNodeTracker;                         // 158
    uint8_t providesFieldOfView;                      // 159
    uint8_t providesAspect;                           // 160
    uint8_t providesSeparation;                       // 161
    uint8_t overrideViewportFlag;                     // 162
    uint8_t mirrorRectFlag;                           // 163
    uint8_t pausesInBackground;                       // 164: pause the player even when it runs in the background
    uint8_t reserved165[11];                          // 165
    void* statePointerA;                              // 176
    void* statePointerB;                              // 184
    void* nativePointer;                              // 192
    void (*event)(int32_t code, intptr_t data);       // 200
    void (*renderThreadCall)(intptr_t a, intptr_t b); // 208
    bool (*enumerateNode)(int32_t index, VRNodeRecord* record); // 216
    void (*prepareToRender)(VRDeviceState* state);              // 224
    void (*submitEyeTexture)(int32_t eye, int32_t set, bool flip, int32_t width, int32_t height, uint32_t formatBits,
                             void* nativeColor);                                             // 232
    void (*submitNativeEyeTexture)(int32_t eye, int32_t set, void* nativeTexture);           // 240
    bool (*overrideProjection)(int32_t eye, float* matrix, float nearPlane, float farPlane); // 248
    bool (*shouldPause)();                                                                   // 256
    bool (*inputBlocked)();                                                                  // 264
    void (*waitWhilePaused)();                                                               // 272
    bool (*getOcclusionMesh)(int32_t eye, const float** points, const uint16_t** indices,
                             int32_t* count);                                                // 280
    void (*viewportScaleChanged)(float scale);                                               // 288
    void (*setOcclusionMeshEye)(int32_t eye);                                                // 296
    void (*transformRegistered)(int32_t instanceId, const float* pose);                      // 304
    void (*nodesReset)();                                                                    // 312
    int32_t (*createSplashOverlay)(void* texture, const float* position, const float* size); // 320
    void (*splashFinished)();                                                                // 328
    void (*fillControllerInput)(VRControllerRecord* records, int32_t count);                 // 336
    bool (*restartRequested)();                                                              // 344
};
static_assert(sizeof(VRDeviceState) == 352, "state size");
static_assert(offsetof(VRDeviceState, fieldOfView) == 64 && offsetof(VRDeviceState, aspect) == 68, "state layout");
static_assert(offsetof(VRDeviceState, overrideViewport) == 72 && offsetof(VRDeviceState, mirrorRect) == 88,
              "state layout");
static_assert(offsetof(VRDeviceState, acceptedLayouts) == 108 && offsetof(VRDeviceState, staging) == 112,
              "state layout");
static_assert(offsetof(VRDeviceState, eyeWidth) == 116 && offsetof(VRDeviceState, eyeHeight) == 120, "state layout");
static_assert(offsetof(VRDeviceState, eyeTextureSetCount) == 124 && offsetof(VRDeviceState, flip) == 128,
              "state layout");
static_assert(offsetof(VRDeviceState, colorFormat) == 132 && offsetof(VRDeviceState, depthFlag) == 136, "state layout");
static_assert(offsetof(VRDeviceState, mirrorMode) == 140 && offsetof(VRDeviceState, frameBeginFlag) == 144,
              "state layout");
static_assert(offsetof(VRDeviceState, submitMode) == 148 && offsetof(VRDeviceState, noCulling) == 156, "state layout");
static_assert(offsetof(VRDeviceState, providesFieldOfView) == 159 && offsetof(VRDeviceState, mirrorRectFlag) == 163,
              "state layout");
static_assert(offsetof(VRDeviceState, pausesInBackground) == 164, "state layout");
static_assert(offsetof(VRDeviceState, statePointerA) == 176 && offsetof(VRDeviceState, nativePointer) == 192,
              "state layout");
static_assert(offsetof(VRDeviceState, event) == 200 && offsetof(VRDeviceState, enumerateNode) == 216, "state layout");
static_assert(offsetof(VRDeviceState, submitEyeTexture) == 232 && offsetof(VRDeviceState, shouldPause) == 256,
              "state layout");
static_assert(offsetof(VRDeviceState, inputBlocked) == 264 && offsetof(VRDeviceState, waitWhilePaused) == 272,
              "state layout");
static_assert(offsetof(VRDeviceState, getOcclusionMesh) == 280 && offsetof(VRDeviceState, nodesReset) == 312,
              "state layout");
static_assert(offsetof(VRDeviceState, createSplashOverlay) == 320 && offsetof(VRDeviceState, splashFinished) == 328,
              "state layout");
static_assert(offsetof(VRDeviceState, fillControllerInput) == 336 && offsetof(VRDeviceState, restartRequested) == 344,
              "state layout");

// The table published under kVRPluginInterfaceGUID (Runtime/GfxDevice/PluginInterfaceRegistry.h).
struct VRPluginInterface
{
    void (*RegisterDevice)(const VRDeviceDefinition* definition);
    void (*RequestActiveDeviceEyeTextureRebuild)();
};
