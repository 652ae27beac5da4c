#pragma once
// Cubemap (class 89): a Texture2D whose data holds six square power-of-two faces (face 0 to 5,
// each with its mip chain), uploaded as one cube texture with clamped wrapping.
//
//     Cubemap* sky = ...;                               // from a file, or:
//     sky->InitTexture(64, 64, kTexFormatRGBA32, kTextureCreateMipMaps, 6, -1, 0);
//     sky->SetPixels(0, 0, 64, 64, count, colors, 0, face);
//     sky->Apply(true, false);

#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

class Cubemap : public Texture2D
{
    QUELLIN_OBJECT_CLASS(Cubemap, Texture2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    Cubemap(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Cubemap() override;

    int32_t GetImageCount() const override { return 6; }
    int32_t GetDimension() const override { return kTexDimCube; }
    void UploadTextureData() override;
    // All six faces in one request, uploaded as they are stored, clamped.
    void PrepareAsyncUpload(AsyncUploadRequest& request) override;
    // Square power-of-two faces only; the image count is always 6.
    bool InitTexture(int32_t width, int32_t height, int32_t format, uint32_t flags, int32_t imageCount,
                     int32_t mipCount, intptr_t nativeTexture) override;
    void RebuildMipMap() override;

    std::vector<PPtr<Texture2D>>& GetSourceTextures() { return m_SourceTextures; }

private:
    std::vector<PPtr<Texture2D>> m_SourceTextures;
};

void RegisterClass_Cubemap();
