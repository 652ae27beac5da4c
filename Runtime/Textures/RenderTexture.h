#pragma once
// RenderTexture: a texture the GPU renders into (class 84). Until its surfaces exist it is only a
// description (size, colour and depth formats, anti-aliasing, dimension, flags) that the setters
// may change; Create (or any bind or grab, through CreateIfNeeded) checks the description against
// the device, creates a colour surface, a single-sample resolve surface for multisampled textures
// on devices without automatic resolve, and a depth surface, and freezes the description until
// Release.
//
//     RenderTexture* target = ...;                       // Object::Produce, then AwakeAfterLoad(4)
//     target->SetWidth(512);
//     target->SetAntiAliasing(4);
//     RenderTexture::SetActive(target, 0, -1, 0, 0);     // creates the surfaces, binds them
//     RenderTexture::SetActive(nullptr, 0, -1, 0, 0);    // the back buffer; the 4 samples resolve
//     target->Release();
//
// Binding and pixel grabs (SetActive, GetActive, GrabPixels ...) are in RenderTargetSetup.cpp.
// Main thread only.

#include <cstdint>

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/Texture.h"

class ShaderPropertySheet;
struct FastPropertyName;

enum RenderTextureFormatValue : int32_t
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatARGBHalf = 2,
    kRTFormatShadowmap = 3,
    kRTFormatDefault = 7,
    kRTFormatDefaultHDR = 9,
    kRTFormatARGBFloat = 11,
    kRTFormatRGFloat = 12,
    kRTFormatRGHalf = 13,
    kRTFormatRFloat = 14,
    kRTFormatRHalf = 15,
    kRTFormatLast = 22,
};

enum DepthBufferFormat : int32_t
{
    kDepthFormatNone = 0,
    kDepthFormat16 = 1,
    kDepthFormat24 = 2,
};

// Surface creation flags the render textures pass (the device decides what they mean).
enum : uint32_t
{
    kRTSurfaceMipmap = 0x02,
    kRTSurfaceSRGB = 0x04,
    kRTSurfaceShadowMap = 0x08,
    kRTSurfaceRandomWrite = 0x10,
    kRTSurfaceDepthFlag = 0x20,
    kRTSurfaceNeverUsed = 0x40,
    kRTSurfaceAutoGenMips = 0x80,
    kRTSurfaceVR = 0x400,
    kRTSurfaceNoDepth = 0x1000,
};

// SetActive / SetActiveSurfaces caller flags.
enum : uint32_t
{
    kRTBindNoViewport = 0x01,
    kRTBindResolveAlways = 0x02,
    kRTBindClearColorLoad = 0x04,
    kRTBindClearDepthLoad = 0x08,
    kRTBindPassThrough = 0x10,
    kRTBindNoResolve = 0x20,
};

class RenderTexture : public Texture
{
    QUELLIN_OBJECT_CLASS(RenderTexture, Texture)
    DECLARE_OBJECT_SERIALIZE()
public:
    RenderTexture(MemLabelIdentifier label, ObjectCreationMode mode);
    ~RenderTexture() override;

    // Object and texture operations.
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void CheckConsistency() override;
    void ApplySettings() override;
    int32_t GetDepthCompareMode() const override { return m_DepthCompareMode; }
    bool IsDepthFormat() const override;
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    int32_t GetImageCount() const override;
    int32_t GetDimension() const override { return m_Dimension; }
    int32_t GetVRUsage() const override { return m_VRUsage; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageReference*, int32_t) const override { return false; }
    // Bytes the surfaces take: CalculateRenderTextureMemorySize times the anti-aliasing.
    int64_t GetRuntimeMemorySize() const;

    // Setters: each refuses (logging) once the texture is created; see the .cpp for validation.
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);
    void SetColorFormat(int32_t format);
    void SetDepthFormat(int32_t format);
    void SetDimension(int32_t dimension);
    void SetAntiAliasing(int32_t samples);
    void SetSRGBReadWrite(bool enable);
    void SetVRUsage(int32_t usage);
    void SetVolumeDepth(int32_t depth);
    void SetGenerateMips(bool generate);
    void SetEyeTexture(bool eye);
    void SetMipMap(bool mipMap);
    void SetDepthCompareMode(int32_t mode);
    void SetRandomWrite(bool randomWrite) { m_RandomWrite = randomWrite; }
    void SetCreatedFromScript(bool fromScript) { m_CreatedFromScript = fromScript; }
    void SetDepthSurfaceFlag(bool flag) { m_DepthSurfaceFlag = flag; }
    void SetFlipProjection(bool flip) { m_FlipProjection = flip; }

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetColorFormat() const { return m_ColorFormat; }
    int32_t GetDepthFormat() const { return m_DepthFormat; }
    int32_t GetAntiAliasing() const { return m_AntiAliasing; }
    int32_t GetVolumeDepth() const { return m_VolumeDepth; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGBReadWrite() const { return m_SRGB; }
    bool IsEyeTexture() const { return m_EyeTexture; }
    bool IsCreatedFromScript() const { return m_CreatedFromScript; }
    bool GetDepthSurfaceFlag() const { return m_DepthSurfaceFlag; }
    bool GetFlipProjection() const { return m_FlipProjection; }
    TextureID GetDepthTextureID() const { return m_DepthTextureID; }
    bool IsDepthTextureBound() const { return m_DepthTextureBound; }
    RenderSurfaceBase* GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceBase* GetResolveSurface() const { return m_ResolveSurface; }
    RenderSurfaceBase* GetDepthSurface() const { return m_DepthSurface; }
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }

    bool Create() { return CreateSurfaces(nullptr, nullptr); }
    // Aliases (the VR layer's eye surfaces) are copied under this texture's identifier instead of
    // creating device surfaces. False, logged, with no surfaces left, when the device refuses.
    bool CreateSurfaces(const RenderSurfaceBase* colorAlias, const RenderSurfaceBase* depthAlias);
    // Rebinds the back buffer first when this texture is the active target.
    void Release();
    void DestroySurfaces();
    void DiscardContents();
    bool CanUseMipMap(bool mipMap) const;
    void UpdateMipCountAndTexelSize(bool mipMap);

    // The texture once its surfaces exist (creating them), else null; null gives null.
    static RenderTexture* CreateIfNeeded(RenderTexture* texture);
    // Binds the back buffer, then releases every render texture (device resource reload).
    static void ReleaseAll();
    // Render textures after their AwakeAfterLoad, most recent first.
    static int32_t GetLiveCount();

    // ---- The active target (RenderTargetSetup.cpp) ----
    static bool SetActive(RenderTexture* texture, int32_t mipLevel, int32_t cubeFace, int32_t depthSlice,
                          uint32_t flags);
    static bool SetActiveSurfaces(int32_t count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                                  RenderTexture* const* textures, int32_t mipLevel, int32_t cubeFace,
                                  int32_t depthSlice, uint32_t flags);
    // The owner of colour target `index`, else of the depth target; null for the back buffer.
    static RenderTexture* GetActive(int32_t index);
    static RenderTexture* FindBySurface(const RenderSurfaceBase* surface);
    static void ResolveAntiAliasedSurface(RenderTexture* texture);
    // Null: the back buffer's surfaces.
    static void DiscardSurfaceContents(RenderTexture* texture, bool color, bool depth);
    static void DiscardSurfaceContentsIfCreated(RenderTexture* texture, bool color, bool depth);
    // Copies a rectangle of the active target into the texture (clipped, never refused).
    static void GrabPixels(RenderTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
    static void ClipRectToSize(const RenderTexture* texture, int32_t& x, int32_t& y, int32_t& width, int32_t& height);
    static void CorrectVerticalTexelSize(RenderTexture* texture, bool rightWayUp);
    static bool RendersFlipped(const RenderTexture* texture);

    // Pool bookkeeping (RenderTexturePool).
    void ResetSettingsForReuse();

private:
    void LinkIntoList();
    void UnlinkFromList();
    void LogRefusal(const char* message) const;
    bool ResolveFailed(RenderSurfaceBase* surface, uint32_t requestedFlags) const;

    int32_t m_Width = 256;
    int32_t m_Height = 256;
    int32_t m_AntiAliasing = 1;
    int32_t m_VolumeDepth = 1;
    int32_t m_ColorFormat = 0;
    int32_t m_DepthFormat = kDepthFormat24;
    int32_t m_Dimension = kTexDim2D;
    int32_t m_DepthCompareMode = 2;
    int32_t m_VRUsage = 0;
    bool m_MipMap = false;
    bool m_GenerateMips = true;
    bool m_SRGB = false;
    bool m_EyeTexture = false;
    bool m_RandomWrite = false;
    bool m_CreatedFromScript = false;
    bool m_DepthSurfaceFlag = false;
    bool m_FlipProjection = true;
    TextureID m_DepthTextureID = 0;
    RenderSurfaceBase* m_ColorSurface = nullptr;
    RenderSurfaceBase* m_ResolveSurface = nullptr;
    RenderSurfaceBase* m_DepthSurface = nullptr;
    int32_t m_RegisteredMemory = 0;
    bool m_DepthTextureBound = false;
    RenderTexture* m_Prev = nullptr;
    RenderTexture* m_Next = nullptr;
    bool m_Linked = false;
};

// Bytes of a render texture's surfaces (one sample); a colour format the device stores as a
// native depth or shadow texture has no colour bytes. Saturates at INT32_MAX.
int32_t CalculateRenderTextureMemorySize(int32_t width, int32_t height, int32_t volumeDepth, int32_t colorFormat,
                                         int32_t depthFormat, int32_t dimension, bool mipMap);
int32_t GetRenderTextureFormatBytesPerPixel(int32_t colorFormat);

// Sets the texture under `name` with scale (1, 1) and offset (0, 0).
void SetTexturePropertyDefaultPlacement(const Texture& texture, FastPropertyName name, ShaderPropertySheet& sheet);

// What the texture code needs of cameras before the camera module exists to answer: the render
// manager's current camera and the cameras' release checks. The camera module installs these at
// start-up; with none installed there is no current camera and no camera holds a target.
struct CurrentCameraInfo
{
    Rectf screenViewport;    // Camera::GetScreenViewportRect, in pixels
    Rectf targetRect;        // the camera's target rectangle in pixels (grab passes)
    bool currentlyRendering; // the camera is inside its render
    bool hdr;                // the camera renders in HDR
};
struct RenderTextureCameraHooks
{
    // Fills `info` for the render manager's current camera; false when there is none.
    bool (*getCurrentCamera)(CurrentCameraInfo& info) = nullptr;
    // Every camera drops the texture as its target texture (logs when one had it).
    void (*releaseTargetTexture)(RenderTexture* texture) = nullptr;
    // Every camera drops the surface from its target buffers (logs when one had it).
    void (*releaseTargetSurface)(RenderSurfaceBase* surface) = nullptr;
    // The screen manager's size; without it the back buffer's size is used.
    bool (*getScreenSize)(int32_t& width, int32_t& height) = nullptr;
};
void SetRenderTextureCameraHooks(const RenderTextureCameraHooks& hooks);
const RenderTextureCameraHooks& GetRenderTextureCameraHooks();
// The current camera through the hook; false without one.
bool GetCurrentCameraInfo(CurrentCameraInfo& info);

void RegisterClass_RenderTexture();
