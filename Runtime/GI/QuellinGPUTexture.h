#pragma once
// The GI kit's output targets: for one system and one output (0 irradiance, 1 directionality),
// where in an atlas texture's CPU pixels the kit writes. The kit takes the texture over when it
// is given to a solution space and releases it with the space; the texture releases its updater.
//
//     auto* updater = QuellinGPUTextureUpdater::Create(atlasSize * 4, regionStart);
//     Enlighten::IGpuTexture* target = CreateGpuTexture(updater);
//
// Both are made and freed through the kit allocator. They never change after creation, so the
// kit's threads read them without locks.

#include <cstdint>

#include "Kits/GI/EnlightenUpdateManager.h"

class QuellinGPUTextureUpdater : public Enlighten::IGpuTextureUpdater
{
public:
    // Null when the kit allocator is out of memory.
    static QuellinGPUTextureUpdater* Create(int32_t rowPitch, void* destination);
    QuellinGPUTextureUpdater(int32_t rowPitch, void* destination);

    void Release() override;
    ~QuellinGPUTextureUpdater() override {}
    void* GetTextureData() override { return m_Destination; }
    int32_t GetRowPitch() const override { return m_RowPitch; }
    int32_t GetSlicePitch() const override { return 0; }
    bool IsCpuMemory() const override { return true; }
    // The destination is CPU memory that the frame step uploads: nothing to do around writes.
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void BeginSystem() override {}
    void EndSystem() override {}
    bool IsFormatCompatible(int32_t format) const override { return format == m_Format; }

private:
    int32_t m_Format = Enlighten::kTextureFormatRGBA8;
    int32_t m_RowPitch;
    void* m_Destination;
};

class QuellinGPUTexture : public Enlighten::IGpuTexture
{
public:
    explicit QuellinGPUTexture(QuellinGPUTextureUpdater* updater) : m_Updater(updater) {}
    void Release() override;
    ~QuellinGPUTexture() override {}
    Enlighten::IGpuTextureUpdater* GetTextureUpdater() override { return m_Updater; }

private:
    QuellinGPUTextureUpdater* m_Updater;
};

// Null for a null updater; else a texture owning it.
Enlighten::IGpuTexture* CreateGpuTexture(QuellinGPUTextureUpdater* updater);
