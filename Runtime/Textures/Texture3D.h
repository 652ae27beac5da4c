#pragma once
// Texture3D (class 117): a volume of width x height x depth pixels (power-of-two sides up to
// 2048, uncompressed formats) in one CPU block: level 0, then each further mip level as a whole
// volume, and one spare pixel. New storage reads 0xCD. A texture that is not readable frees its
// CPU copy after each upload.

#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureBlock.h"

class Texture3D : public Texture
{
    QUELLIN_OBJECT_CLASS(Texture3D, Texture)
    DECLARE_OBJECT_SERIALIZE()
public:
    Texture3D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Texture3D() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void ResetToDefaults() override;
    bool CanReload() const override;
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    int32_t GetImageCount() const override { return m_Depth; }
    int32_t GetDimension() const override { return kTexDim3D; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override { DeleteGfxTexture(); }
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageReference* destination, int32_t blitMode) const override;

    bool InitTexture(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipMaps);
    void Apply(bool updateMipmaps);
    void RebuildMipMap();
    void UploadTexture();
    void DeleteGfxTexture();

    uint8_t* GetData() const { return m_Block.Data(); }
    // Bytes of the mip chain, without the spare pixel.
    uint32_t GetDataSize() const { return m_DataSize; }
    int32_t GetDepth() const { return m_Depth; }
    int32_t GetFormat() const { return m_Format; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }

private:
    void FreeData();

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    int32_t m_Format = 5;
    TextureBlock m_Block;
    uint32_t m_DataSize = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
};

// The bytes of a volume's mip chain (64-bit sums).
uint64_t CalculateTexture3DDataSize(int32_t mipCount, int32_t width, int32_t height, int32_t depth, int32_t format);

void RegisterClass_Texture3D();
