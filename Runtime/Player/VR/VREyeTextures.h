#pragma once
// VREyeTextureManager: the render textures a VR device's eyes render into. The engine renders in
// its own layout (one texture per eye, one double-wide texture, or a two-slice array); when the
// device accepts that layout the sets are made in it directly, otherwise the engine renders into
// a staging pair that is copied into the frame's set at the end of each frame. The sets rotate
// frame by frame (frame counter modulo the set count).
//
//     VREyeTextureManager::Config config = VREyeTextureManager::ConfigFromState(state, 320, 160);
//     config.engineLayout = kVRLayoutSeparate;
//     VREyeTextureManager manager;
//     if (!manager.Create(config)) ...              // memory check or a refused surface
//     manager.SelectFrame(frameCounter);
//     RenderTexture* left = manager.GetRenderTarget(0);   // the staging texture or the set's
//
// Main thread only.

#include <cstdint>
#include <vector>

class RenderTexture;
struct VRDeviceState;

struct VREyeTextureSet
{
    RenderTexture* textures[2] = {nullptr, nullptr};
    int32_t layout = 0;
};

class VREyeTextureManager
{
public:
    static constexpr float kMinScale = 0.01f;
    static constexpr float kMaxScale = 10.0f;

    struct Config
    {
        int32_t engineLayout = 1;    // 1, 2 or 4
        int32_t acceptedLayouts = 1; // mask
        bool staging = false;        // the state asks for the staging pair
        uint32_t eyeWidth = 0;
        uint32_t eyeHeight = 0;
        int32_t setCount = 0;
        bool deviceFlip = false;
        int32_t colorFormat = 0;
        bool depth16 = false; // the state's depth flag and the player settings' 16-bit request
        bool sRGB = false;
        int32_t samples = 1;
        float scale = 1.0f;
    };

    VREyeTextureManager() = default;
    ~VREyeTextureManager();
    VREyeTextureManager(const VREyeTextureManager&) = delete;
    VREyeTextureManager& operator=(const VREyeTextureManager&) = delete;

    // The device's part of the configuration; a zero eye size takes half the screen width and the
    // full screen height.
    static Config ConfigFromState(const VRDeviceState& state, int32_t screenWidth, int32_t screenHeight);
    // The layout the engine renders in, from the player settings' stereo path and what the
    // device can draw: 0 multi-pass (1), 1 single-pass (2), 2 instancing (4).
    static int32_t EngineLayout(int32_t stereoPath, bool singlePassSupported, bool instancingSupported);
    // Eye size in pixels at a scale: size × scale + 0.5, rounded down (at least 1).
    static int32_t ScaledSize(uint32_t size, float scale);
    // The double-wide texture's width: twice the eye width, rounded up to a multiple of 256.
    static int32_t DoubleWideWidth(int32_t eyeWidth) { return (2 * eyeWidth + 254) & ~0xFF; }
    // Bytes of one eye's texture at a scale, times the sample count; 0 or less when it cannot be
    // allocated (a saturated or empty size).
    static int64_t MemoryNeed(uint32_t eyeWidth, uint32_t eyeHeight, float scale, int32_t colorFormat,
                              int32_t depthFormat, int32_t samples);
    static float ClampScale(float scale);

    // Destroys what exists, then makes the sets (and the staging pair) and clears them. False,
    // with nothing left, when the memory check or a surface fails.
    bool Create(const Config& config);
    void Destroy();
    bool Exists() const { return !m_Sets.empty(); }

    void SelectFrame(uint32_t frameCounter);
    int32_t GetCurrentSetIndex() const { return m_CurrentSet; }
    const VREyeTextureSet* GetCurrentSet() const;
    const std::vector<VREyeTextureSet>& GetSets() const { return m_Sets; }
    bool UsesStaging() const { return m_Staging.layout != 0; }
    const VREyeTextureSet& GetStaging() const { return m_Staging; }
    // What eye `eye` renders into this frame: the staging texture, else the frame set's (the
    // double-wide or array texture serves both eyes).
    RenderTexture* GetRenderTarget(int32_t eye) const;
    int32_t GetRenderLayout() const { return UsesStaging() ? m_Staging.layout : m_Config.engineLayout; }
    // Finds a set texture: its eye, set index and whether it is flipped.
    bool FindTexture(const RenderTexture* texture, int32_t& eye, int32_t& set) const;
    bool FindNativeTexture(const void* native, int32_t& eye, int32_t& set) const;
    void* GetNativeColor(int32_t set, int32_t eye) const;
    const Config& GetConfig() const { return m_Config; }
    int32_t GetEyeWidth() const { return ScaledSize(m_Config.eyeWidth, ClampScale(m_Config.scale)); }
    int32_t GetEyeHeight() const { return ScaledSize(m_Config.eyeHeight, ClampScale(m_Config.scale)); }
    bool IsFlipped() const { return m_Config.deviceFlip; }

    // The staging pair copied into the frame's set (EndFrame), at the viewport scale.
    void CopyStagingIntoFrameSet(float viewportScale);

private:
    bool CreateSet(VREyeTextureSet& set, int32_t layout, int32_t index, int32_t samples, bool depth, bool staging);

    Config m_Config;
    std::vector<VREyeTextureSet> m_Sets;
    VREyeTextureSet m_Staging;
    std::vector<void*> m_NativeColor; // two per set
    int32_t m_CurrentSet = 0;
};
