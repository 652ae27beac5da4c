#pragma once
// ProceduralTexture: a texture that shows one output of a procedural material. Its device
// texture holds a 1 x 1 placeholder until the procedural system delivers a generated output, or
// the pixels baked with the asset. Its output block tells the linker and the computation which
// output it wants, in which format, and with which alpha source.
//
//     texture->UploadGeneratedOutput(output);   // the system's delivery, main thread
//
// Main thread only.
#include <cstdint>
#include <vector>

#include "Runtime/Shaders/Procedural/SubstanceTypes.h"
#include "Runtime/Textures/Texture.h"

class ProceduralMaterial;

class ProceduralTexture : public Texture
{
    QUELLIN_OBJECT_CLASS(ProceduralTexture, Texture)
    DECLARE_OBJECT_SERIALIZE()
public:
    ProceduralTexture(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ProceduralTexture() override;

    static ProceduralTexture* Create(int32_t awakeMode, MemLabelIdentifier label);
    // A texture of `material` showing what `source` shows, under its own identifier.
    static ProceduralTexture* CreateCloneFor(ProceduralTexture& source, ProceduralMaterial* material);

    void AwakeAfterLoad(int32_t mode) override;
    void AwakeAfterLoadThreaded() override;
    void CleanupBeforeDestroy() override;
    bool GetClassQueryFlag() const override { return false; }

    bool HasMipMap() const override { return m_TextureParameters.mipLevels != 1; }
    int32_t CountMipmaps() const override { return m_TextureParameters.mipLevels; }
    int32_t GetDataWidth() const override { return m_TextureParameters.width; }
    int32_t GetDataHeight() const override { return m_TextureParameters.height; }
    int32_t GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool) override { ReleaseGPUTexture(); }
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageReference* destination, int32_t blitMode) const override;

    void UploadGeneratedOutput(SubstanceOutput& output);
    void UploadBakedData();
    void UploadPlaceholder();
    void ReleaseGPUTexture();
    void RebindMaterialProperties();
    bool ReadRawPixels(ImageReference& destination) const;

    // The record the material keeps of this texture: the output block and the usage mode.
    SubstanceTextureOutput GetOutputRecord() const;
    SubstanceTextureOutput& GetOutputBlock() { return m_Output; }
    const SubstanceTextureOutput& GetOutputBlock() const { return m_Output; }

    ProceduralMaterial* GetOwner() const { return m_Owner; }
    void SetOwner(ProceduralMaterial* owner);
    PPtr<ProceduralMaterial> GetSubstanceMaterial() const { return m_SubstanceMaterial; }
    void SetSubstanceMaterial(PPtr<ProceduralMaterial> material) { m_SubstanceMaterial = material; }
    const TextureParameters& GetTextureParameters() const { return m_TextureParameters; }
    const TextureParameters& GetBakedParameters() const { return m_BakedParameters; }
    const std::vector<uint8_t>& GetBakedData() const { return m_BakedData; }
    void SetBakedData(const TextureParameters& parameters, std::vector<uint8_t> data);
    bool HasGeneratedData() const { return m_HasGeneratedData; }
    TextureID GetSourceTextureID() const { return m_SourceTextureID; }

    // Texture formats of the kit's output formats (4 for anything unexpected, logged).
    static int32_t TextureFormatForKitFormat(int32_t kitFormat);

private:
    void UploadPixels(const void* pixels, uint64_t size, int32_t width, int32_t height, int32_t mips, int32_t format);

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    ProceduralMaterial* m_Owner = nullptr;
    TextureParameters m_TextureParameters;
    std::vector<uint8_t> m_BakedData;
    TextureParameters m_BakedParameters;
    TextureID m_SourceTextureID = 0;
    SubstanceTextureOutput m_Output;
    bool m_HasGeneratedData = false;
};

void RegisterClass_ProceduralTexture();
