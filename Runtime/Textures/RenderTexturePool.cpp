#include "Runtime/Textures/RenderTexturePool.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Core/Containers/MemoryPool.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
RenderTexturePool* s_Pool = nullptr;

constexpr uint32_t kPoolHideFlags = 61;

bool IsPow2(int32_t value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

RectInt RoundRect(const Rectf& rect)
{
    const int32_t x = int32_t(std::floor(rect.x + 0.5f));
    const int32_t y = int32_t(std::floor(rect.y + 0.5f));
    return {x, y, int32_t(std::floor(rect.x + rect.width + 0.5f)) - x,
            int32_t(std::floor(rect.y + rect.height + 0.5f)) - y};
}
} // namespace

int32_t DepthFormatFromBits(int32_t bits)
{
    return bits <= 0 ? 0 : bits <= 16 ? 1 : 2;
}

MemoryPool& RenderTexturePool::GetNodeAllocator()
{
    if (m_Nodes == nullptr)
        m_Nodes = new MemoryPool(false, "RenderTexturePool", int(sizeof(FreeEntry)), 32 * 1024, kMemPoolAlloc);
    return *m_Nodes;
}

std::vector<RenderTexturePool::Taken>::iterator RenderTexturePool::FindTaken(int32_t instanceID)
{
    auto at = std::lower_bound(m_Taken.begin(), m_Taken.end(), instanceID,
                               [](const Taken& taken, int32_t id) { return taken.instanceID < id; });
    return at != m_Taken.end() && at->instanceID == instanceID ? at : m_Taken.end();
}

void RenderTexturePool::AddTaken(int32_t instanceID, const Key& key)
{
    auto at = std::lower_bound(m_Taken.begin(), m_Taken.end(), instanceID,
                               [](const Taken& taken, int32_t id) { return taken.instanceID < id; });
    if (at != m_Taken.end() && at->instanceID == instanceID)
        at->key = key;
    else
        m_Taken.insert(at, Taken{instanceID, key});
}

RenderTexturePool::~RenderTexturePool()
{
    ReleaseAll();
    delete m_Nodes;
}

RenderTexture* RenderTexturePool::GetTemporary(int32_t width, int32_t height, int32_t depthFormat, int32_t colorFormat,
                                               uint32_t flags, int32_t readWrite, int32_t vrUsage, int32_t antiAliasing)
{
    GfxDevice* device = GetGfxDevicePointer();
    const int32_t defaultHDR = device != nullptr ? device->GetDefaultHDRRTFormat() : kRTFormatARGBHalf;
    if (colorFormat == kRTFormatDefaultHDR)
        colorFormat = defaultHDR;
    else if (colorFormat == kRTFormatDefault)
        colorFormat = device != nullptr ? device->GetDefaultRTFormat() : kRTFormatARGB32;
    const bool sRGB = readWrite != 1 && IsActiveColorSpaceLinear() && colorFormat != defaultHDR;
    const bool cube = (flags & kRTPoolCube) != 0;

    if (width < 1 || height < 1)
    {
        if (cube)
            return nullptr;
        CurrentCameraInfo camera;
        if (!GetCurrentCameraInfo(camera))
            return nullptr;
        const RectInt pixels = RoundRect(camera.screenViewport);
        width = width < 0 ? pixels.width / -width : pixels.width;
        height = height < 0 ? pixels.height / -height : pixels.height;
    }
    if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8)
        return nullptr;
    if (cube && (width != height || !IsPow2(width)))
        return nullptr;

    const Key key{depthFormat, colorFormat,  cube ? int32_t(kTexDimCube) : int32_t(kTexDim2D), sRGB,
                  vrUsage,     antiAliasing, (flags & kRTPoolDepthSurfaceFlag) != 0,           width,
                  height};

    for (FreeEntry* entry = m_FreeHead; entry != nullptr; entry = entry->next)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(Object::IDToPointer(entry->texture.GetInstanceID()));
        if (texture == nullptr || !(entry->key == key))
            continue;
        AddTaken(texture->GetInstanceID(), key);
        RemoveFreeEntry(entry);
        texture->ResetSettingsForReuse();
        texture->SetCreatedFromScript((flags & kRTPoolFromScript) != 0);
        if ((flags & kRTPoolFromScript) != 0 && texture->IsCreated())
            RenderTexture::DiscardSurfaceContents(texture, true, true);
        if (!GetGraphicsCaps().usesOpenGLTextureCoords && texture->GetTexelSizeY() < 0.0f)
            texture->SetTexelSize(texture->GetTexelSizeX(), -texture->GetTexelSizeY());
        return texture;
    }

    ++m_CreatedCount;
    RenderTexture* texture =
        static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    texture->SetHideFlags(kPoolHideFlags);
    texture->SetName(FormatString("TempBuffer %d %ix%i", m_CreatedCount, width, height).c_str());
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetDimension(key.dimension);
    texture->SetSRGBReadWrite(sRGB);
    texture->SetVRUsage(vrUsage);
    texture->SetAntiAliasing(antiAliasing);
    texture->SetDepthSurfaceFlag(key.depthSurfaceFlag);
    texture->SetCreatedFromScript((flags & kRTPoolFromScript) != 0);
    texture->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    if ((flags & kRTPoolFromScript) == 0)
        texture->CreateSurfaces(nullptr, nullptr);
    AddTaken(texture->GetInstanceID(), key);
    return texture;
}

void RenderTexturePool::ReleaseTemporary(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    auto found = FindTaken(texture->GetInstanceID());
    if (found == m_Taken.end())
    {
        LogMessage("Attempting to release RenderTexture that were not gotten as a temp buffer", 0, __FILE__, __LINE__,
                   kLogModeError, texture->GetInstanceID());
        return;
    }
    void* memory = GetNodeAllocator().AllocateDefault();
    if (memory == nullptr)
        return;
    FreeEntry* entry =
        new (memory) FreeEntry{m_FreeTail, nullptr, m_FrameCounter, PPtr<RenderTexture>(texture), found->key};
    if (m_FreeTail != nullptr)
        m_FreeTail->next = entry;
    else
        m_FreeHead = entry;
    m_FreeTail = entry;
    ++m_FreeCount;
    m_Taken.erase(found);
}

RenderTexturePool::FreeEntry* RenderTexturePool::RemoveFreeEntry(FreeEntry* entry)
{
    FreeEntry* next = entry->next;
    if (entry->prev != nullptr)
        entry->prev->next = next;
    else
        m_FreeHead = next;
    if (next != nullptr)
        next->prev = entry->prev;
    else
        m_FreeTail = entry->prev;
    --m_FreeCount;
    entry->~FreeEntry();
    GetNodeAllocator().Deallocate(entry);
    return next;
}

void RenderTexturePool::GarbageCollect(int32_t maximumAge)
{
    m_FrameCounter = int32_t(uint32_t(m_FrameCounter) + 1u);
    for (FreeEntry* entry = m_FreeHead; entry != nullptr;)
    {
        const int32_t age = int32_t(uint32_t(m_FrameCounter) - uint32_t(entry->stamp));
        // An entry whose texture someone else destroyed goes too.
        if (age > maximumAge || age < 0 || Object::IDToPointer(entry->texture.GetInstanceID()) == nullptr)
        {
            const int32_t id = entry->texture.GetInstanceID();
            entry = RemoveFreeEntry(entry);
            if (Object* texture = Object::IDToPointer(id))
                Object::Destroy(texture);
        }
        else
            entry = entry->next;
    }
}

void RenderTexturePool::ReleaseAll()
{
    while (m_FreeHead != nullptr)
    {
        const int32_t id = m_FreeHead->texture.GetInstanceID();
        RemoveFreeEntry(m_FreeHead);
        if (Object* texture = Object::IDToPointer(id))
            Object::Destroy(texture);
    }
    std::vector<Taken> taken;
    taken.swap(m_Taken);
    for (const Taken& entry : taken)
        if (Object* texture = Object::IDToPointer(entry.instanceID))
            Object::Destroy(texture);
}

RenderTexturePool& GetRenderTextureTempManager()
{
    if (s_Pool == nullptr)
        s_Pool = new RenderTexturePool();
    return *s_Pool;
}

void DestroyRenderTextureTempManager()
{
    RenderTexturePool* pool = s_Pool;
    s_Pool = nullptr;
    delete pool;
}
