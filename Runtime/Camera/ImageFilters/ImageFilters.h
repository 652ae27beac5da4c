#pragma once
// Image filters: the full-screen post-processing steps a camera runs (script behaviours with
// "OnRenderImage"), in the order of their components on the game object, as two chains: one
// after the opaque geometry, one at the end of the camera. The camera renders into the first
// of two pooled temporaries ("ImageEffects Temp"); each filter reads one texture and writes the
// next, the last one writing the camera's target. Also the blit primitives the filters, command
// buffers and the script API use: a quad over the target that samples a source texture with a
// material pass (Graphics::Blit copies with "Hidden/BlitCopy", or "Hidden/BlitCopyDepth" for
// depth sources).
//
//     ImageFilters& filters = GetOrCreateImageFilters(camera);
//     filters.AddImageFilter({behaviour, &RenderIt, false, false});
//     filters.PrepareTemporaries(false, false, 1);    // the camera then renders into GetFirstTemporary
//     filters.RenderImageFilters(*GetGlobalShaderState(), nullptr, false, false, false, false);
//     Graphics::Blit(*GetGlobalShaderState(), source, destination);
//
// Main thread only. The chain state is process-wide and saved around each chain, so a filter may
// render another camera with its own chain.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"

class Camera;
class GlobalShaderState;
class Material;
class Object;
class RenderTexture;
class Shader;
class SharedMaterialData;

// Called as (component, source, destination); source and destination are render textures or
// null (the back buffer).
typedef void ImageFilterFunction(Object* component, Object* source, Object* destination);

struct ImageFilter
{
    Object* component = nullptr;
    ImageFilterFunction* render = nullptr;
    bool transformsToLDR = false;
    bool afterOpaque = false;

    // Two entries are one filter when component and function agree.
    bool SameAs(const ImageFilter& other) const { return component == other.component && render == other.render; }
};

enum ImageBlitFlags : uint32_t
{
    kBlitSetRenderTarget = 1,
    kBlitSetMainTexture = 2,
};

class ImageFilters
{
public:
    ImageFilters() = default;
    ~ImageFilters();
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;

    // Removes any equal filter from both lists, then inserts in component order (after the last
    // entry whose component index is not greater).
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);
    const dynamic_array<ImageFilter>& GetOpaqueFilters() const { return m_OpaqueFilters; }
    const dynamic_array<ImageFilter>& GetFinalFilters() const { return m_FinalFilters; }
    bool HasFilters() const { return !m_OpaqueFilters.empty() || !m_FinalFilters.empty(); }

    // Takes the two temporaries when there are filters or an intermediate target is needed.
    void PrepareTemporaries(bool needIntermediate, bool hdr, int32_t antiAliasing);
    // A pooled texture at the current camera's size (or half of it).
    static RenderTexture* GetTemporary(bool withDepth, bool hdr, int32_t antiAliasing, bool halfWidth, bool halfHeight);
    RenderTexture* GetFinalChainSource(bool needIntermediate, bool renderedToScreen) const;
    // Runs one chain into `destination` (null: the back buffer).
    void RenderImageFilters(GlobalShaderState& state, RenderTexture* destination, bool needIntermediate,
                            bool afterOpaque, bool renderedToScreen, bool hdr);
    // Returns both temporaries to the pool (the end of a render that ran no final chain).
    void ReleaseTemporaries();

    RenderTexture* GetFirstTemporary() const { return m_FirstTemporary; }
    RenderTexture* GetSecondTemporary() const { return m_SecondTemporary; }
    // Where the last chain left its result (null: the back buffer).
    RenderTexture* GetCurrentTarget() const { return m_CurrentTarget; }
    void SetCurrentTarget(RenderTexture* texture) { m_CurrentTarget = texture; }

    static void Blit(GlobalShaderState& state, RenderTexture* source, RenderTexture* destination, Material* material,
                     int32_t pass, uint32_t flags, int32_t face, const Vector2f& textureScale,
                     const Vector2f& textureOffset);
    // The drawing core; `source` may be any texture.
    static void BlitMaterial(GlobalShaderState& state, class Texture* source, RenderTexture* destination,
                             Material* material, const char* materialName, Shader* shader, int32_t pass, uint32_t flags,
                             int32_t face, const Vector2f& textureScale, const Vector2f& textureOffset);
    static void SetBlitTarget(RenderTexture* destination, uint32_t flags, int32_t face);
    static Material* GetBlitCopyMaterial();
    static Material* GetBlitCopyDepthMaterial();
    // Forgets the cached blit materials (the objects themselves go with the object table).
    static void ForgetBlitMaterials();

private:
    void ReleaseTemporary(RenderTexture*& texture);

    dynamic_array<ImageFilter> m_OpaqueFilters;
    dynamic_array<ImageFilter> m_FinalFilters;
    RenderTexture* m_FirstTemporary = nullptr;
    RenderTexture* m_SecondTemporary = nullptr;
    RenderTexture* m_CurrentTarget = nullptr;
};

namespace Graphics
{
// Copies source into destination (null: the back buffer) with the copy shader; a null source
// grabs the pixels of the current target into the destination instead.
void Blit(GlobalShaderState& state, RenderTexture* source, RenderTexture* destination);
} // namespace Graphics

// The filters of a camera: made on first use, dropped with the camera.
ImageFilters* FindImageFilters(const Camera& camera);
ImageFilters& GetOrCreateImageFilters(Camera& camera);
void ForgetImageFilters(const Camera& camera);
