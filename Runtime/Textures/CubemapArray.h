#pragma once
// CubemapArray: N cubemaps (6 x N square faces, each followed by its mip chain) of one size and
// format in one CPU block, uploaded in one call on devices with cube-array support. It has no
// persistent class identifier and no stored form: it is made directly (the built-in textures),
// never from a file. New storage reads 0xFF; the CPU copy stays after upload.
//
//     CubemapArray* probes = CreateCubemapArray();
//     probes->InitTexture(16, 16, 4, kTexFormatRGBA32, true);
//     probes->Apply(true);

#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureBlock.h"

class CubemapArray : public Texture
{
public:
    CubemapArray(MemLabelIdentifier label, ObjectCreationMode mode);
    ~CubemapArray() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void ResetToDefaults() override;
    bool CanReload() const override;
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Width; }
    int32_t GetImageCount() const override { return m_CubemapCount * 6; }
    int32_t GetDimension() const override { return 6; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override { DeleteGfxTexture(); }
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageReference* destination, int32_t blitMode) const override;
    virtual int32_t GetCubemapCount() const { return m_CubemapCount; }

    bool InitTexture(int32_t width, int32_t height, int32_t cubemapCount, int32_t format, bool mipMaps);
    void Apply(bool updateMipmaps);
    void RebuildMipMap();
    void UploadTexture();
    void DeleteGfxTexture();

    uint8_t* GetData() const { return m_Block.Data(); }
    uint32_t GetDataSize() const { return m_Block.Size(); }
    int32_t GetFaceSize() const { return m_FaceSize; }
    int32_t GetFormat() const { return m_Format; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsReadable() const { return m_IsReadable; }

private:
    int32_t m_Width = 0;
    int32_t m_CubemapCount = 0;
    int32_t m_Format = 5;
    TextureBlock m_Block;
    int32_t m_FaceSize = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
};

// A new empty cube array with an instance identifier, made and awoken the way scripts make objects.
CubemapArray* CreateCubemapArray();
