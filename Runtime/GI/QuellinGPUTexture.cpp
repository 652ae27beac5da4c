#include "Runtime/GI/QuellinGPUTexture.h"

#include <new>

QuellinGPUTextureUpdater* QuellinGPUTextureUpdater::Create(int32_t rowPitch, void* destination)
{
    void* memory = Geo::AlignedMalloc(sizeof(QuellinGPUTextureUpdater), 8, "QuellinGPUTextureUpdater");
    return memory != nullptr ? new (memory) QuellinGPUTextureUpdater(rowPitch, destination) : nullptr;
}

QuellinGPUTextureUpdater::QuellinGPUTextureUpdater(int32_t rowPitch, void* destination)
    : m_RowPitch(rowPitch), m_Destination(destination)
{
}

void QuellinGPUTextureUpdater::Release()
{
    this->~QuellinGPUTextureUpdater();
    Geo::AlignedFree(this);
}

void QuellinGPUTexture::Release()
{
    if (m_Updater != nullptr)
        m_Updater->Release();
    m_Updater = nullptr;
    this->~QuellinGPUTexture();
    Geo::AlignedFree(this);
}

Enlighten::IGpuTexture* CreateGpuTexture(QuellinGPUTextureUpdater* updater)
{
    if (updater == nullptr)
        return nullptr;
    void* memory = Geo::AlignedMalloc(sizeof(QuellinGPUTexture), 8, "QuellinGPUTexture");
    if (memory == nullptr)
        return nullptr;
    return new (memory) QuellinGPUTexture(updater);
}
