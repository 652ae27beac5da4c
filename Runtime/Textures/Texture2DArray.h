#pragma once
// Texture2DArray (class 187): D two-dimensional slices of one power-of-two size and format in
// one CPU block (each slice followed by its mip levels), uploaded in one device call. New
// storage reads 0xFF. The CPU copy stays after upload.

#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureBlock.h"

class Texture2DArray : public Texture
{
    QUELLIN_OBJECT_CLASS(Texture2DArray, Texture)
    DECLARE_OBJECT_SERIALIZE()
public:
    Texture2DArray(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Texture2DArray() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void ResetToDefaults() override;
    bool CanReload() const override;
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    int32_t GetImageCount() const override { return m_Depth; }
    int32_t GetDimension() const override { return kTexDim2DArray; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override { DeleteGfxTexture(); }
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageReference* destination, int32_t blitMode) const override;

    bool InitTexture(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipMaps);
    void Apply(bool updateMipmaps);
    void RebuildMipMap();
    void UploadTexture();
    void DeleteGfxTexture();

    uint8_t* GetData() const { return m_Block.Data(); }
    uint32_t GetDataSize() const { return m_Block.Size(); }
    int32_t GetSliceSize() const { return m_SliceSize; }
    int32_t GetFormat() const { return m_Format; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    int32_t m_Format = 5;
    TextureBlock m_Block;
    int32_t m_SliceSize = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
};

void RegisterClass_Texture2DArray();
