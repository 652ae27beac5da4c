#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"

namespace
{
BufferManagerGLES* s_Manager = nullptr;

GlesApi& Api()
{
    return *GetCurrentGlesApi();
}
} // namespace

DataBufferGLES::DataBufferGLES(BufferManagerGLES& manager, int32_t size, int32_t usage, bool clear)
    : m_Manager(&manager)
    , m_Name(0)
    , m_Size(size)
    , m_Usage(usage)
    , m_Allocated(false)
    , m_ReadOnlyMapping(false)
    , m_AllocationFrame(0)
    , m_LastWriteFrame(0)
    , m_LastUseFrame(0)
{
    if (usage < 0 || usage >= kGlesUsageCount)
    {
        PrintConsole("ERROR: Invalid DataBufferGLES usage: %d", usage);
        m_UsageHint = GL_DYNAMIC_DRAW;
        return;
    }
    m_UsageHint = GlesTranslate::GetBufferUsageHint(uint32_t(usage));
    if (clear)
    {
        Recreate(size, nullptr);
        Api().ClearBuffer(m_Name, GetTarget(), 0, size);
    }
}

DataBufferGLES::~DataBufferGLES()
{
    if (m_Name != 0 && GetCurrentGlesApi() != nullptr)
        Api().DeleteBuffer(m_Name);
}

uint32_t DataBufferGLES::GetTarget() const
{
    const GlesCaps& gles = GetGlesCaps();
    const bool copy = gles.hasCopyBuffer;
    const bool own = !gles.isMaliES;
    switch (m_Usage)
    {
        case kGlesUsageVertexStatic:
        case kGlesUsageVertexDynamic:
        case kGlesUsageVertexStream: return own ? kGlesBufferArray : (copy ? kGlesBufferCopyWrite : kGlesBufferArray);
        case kGlesUsageIndexStatic:
        case kGlesUsageIndexDynamic:
        case kGlesUsageIndexStream:
            return own ? kGlesBufferElement : (copy ? kGlesBufferCopyWrite : kGlesBufferElement);
        default: return copy ? kGlesBufferCopyWrite : kGlesBufferArray;
    }
}

void DataBufferGLES::Release()
{
    m_Manager->ReleaseBuffer(this);
}

void DataBufferGLES::Recreate(int32_t size, const void* data)
{
    if (m_Name != 0)
        Api().RecreateBuffer(m_Name, GetTarget(), size, data, m_UsageHint);
    else
        m_Name = Api().CreateBuffer(GetTarget(), size, data, m_UsageHint);
    m_Size = size;
    m_AllocationFrame = m_Manager->GetCurrentFrame();
    m_Allocated = true;
}

void DataBufferGLES::EnsureSize(int32_t size)
{
    if (!m_Allocated || m_Size < size)
        Recreate(size, nullptr);
}

void DataBufferGLES::Upload(int32_t offset, int32_t size, const void* data)
{
    if (!m_Allocated)
    {
        if (offset == 0 && size == m_Size)
        {
            Recreate(size, data);
            return;
        }
        Recreate(m_Size, nullptr);
    }
    if (data != nullptr)
        Api().UploadBufferSubData(m_Name, GetTarget(), offset, size, data);
    m_LastWriteFrame = m_Manager->GetCurrentFrame();
}

void DataBufferGLES::RecordWrite()
{
    m_LastWriteFrame = m_Manager->GetCurrentFrame();
}

void* DataBufferGLES::Map(int32_t offset, int32_t length, uint32_t access)
{
    if (!m_Allocated)
        Recreate(m_Size, nullptr);
    m_ReadOnlyMapping = (access & GL_MAP_READ_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0;
    return Api().MapBuffer(m_Name, GetTarget(), offset, length, access);
}

void DataBufferGLES::FlushMappedRange(int32_t offset, int32_t length)
{
    if (GetGlesCaps().hasMapBufferRange)
        Api().FlushBuffer(m_Name, GetTarget(), offset, length);
}

void DataBufferGLES::Unmap()
{
    Api().UnmapBuffer(m_Name, GetTarget());
    if (!m_ReadOnlyMapping)
        m_LastWriteFrame = m_Manager->GetCurrentFrame();
}

void DataBufferGLES::CopySubData(DataBufferGLES& source, int32_t sourceOffset, int32_t destinationOffset, int32_t size)
{
    if (!m_Allocated)
        Recreate(m_Size, nullptr);
    Api().CopyBufferSubData(source.m_Name, m_Name, sourceOffset, destinationOffset, size);
    m_LastWriteFrame = m_Manager->GetCurrentFrame();
}

void DataBufferGLES::RecordUse()
{
    m_LastUseFrame = m_Manager->GetCurrentFrame();
}

bool DataBufferGLES::IsInUse() const
{
    return m_LastUseFrame <= m_Manager->GetCurrentFrame() && m_LastUseFrame > m_Manager->GetCompletedFrame();
}

BufferManagerGLES::BufferManagerGLES() : m_CurrentFrame(4), m_CompletedFrame(0)
{
}

BufferManagerGLES::~BufferManagerGLES()
{
    for (DataBufferGLES* buffer : m_Pending)
        delete buffer;
    for (auto& pool : m_Pools)
    {
        for (auto& entry : pool)
            delete entry.second;
    }
    GlesApi* api = GetCurrentGlesApi();
    for (const Fence& fence : m_Fences)
    {
        if (api != nullptr && api->gl.glDeleteSync != nullptr)
            api->gl.glDeleteSync(static_cast<GLsync>(fence.sync));
    }
}

size_t BufferManagerGLES::GetPooledCount(int32_t usage) const
{
    return m_Pools[usage].size();
}

DataBufferGLES* BufferManagerGLES::AcquireBuffer(int32_t size, int32_t usage, bool clear)
{
    if (usage >= 0 && usage < kGlesUsageCount)
    {
        auto& pool = m_Pools[usage];
        auto found = pool.lower_bound(size);
        if (found != pool.end() && int64_t(found->first) < int64_t(size) * 3 / 2)
        {
            DataBufferGLES* buffer = found->second;
            m_SpareNodes.push_back(pool.extract(found));
            if (clear)
                GetCurrentGlesApi()->ClearBuffer(buffer->GetName(), buffer->GetTarget(), 0, buffer->GetSize());
            return buffer;
        }
    }
    return new DataBufferGLES(*this, size, usage, clear);
}

void BufferManagerGLES::Pool(DataBufferGLES* buffer)
{
    const int32_t usage = buffer->GetUsage();
    if (usage < 0 || usage >= kGlesUsageCount)
    {
        delete buffer;
        return;
    }
    // upper_bound: a new buffer goes after those of the same size.
    auto& pool = m_Pools[usage];
    const auto position = pool.upper_bound(buffer->GetSize());
    if (m_SpareNodes.empty())
    {
        pool.insert(position, {buffer->GetSize(), buffer});
        return;
    }
    PoolMap::node_type node = std::move(m_SpareNodes.back());
    m_SpareNodes.pop_back();
    node.key() = buffer->GetSize();
    node.mapped() = buffer;
    pool.insert(position, std::move(node));
}

void BufferManagerGLES::ReleaseBuffer(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    if (!buffer->IsInUse())
        Pool(buffer);
    else
        m_Pending.push_back(buffer);
}

void BufferManagerGLES::AdvanceFrame()
{
    GlesApi* api = GetCurrentGlesApi();
    if (GetGlesCaps().isLevel2Plus && api != nullptr && api->gl.glFenceSync != nullptr)
    {
        while (!m_Fences.empty())
        {
            Fence& fence = m_Fences.front();
            if (api->gl.glClientWaitSync(static_cast<GLsync>(fence.sync), 0, 0) != GL_ALREADY_SIGNALED)
                break;
            m_CompletedFrame = fence.frame;
            api->gl.glDeleteSync(static_cast<GLsync>(fence.sync));
            m_Fences.pop_front();
        }
        m_Fences.push_back(Fence{api->gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), m_CurrentFrame});
    }
    else
    {
        ++m_CompletedFrame;
    }
    ++m_CurrentFrame;

    for (size_t i = 0; i < m_Pending.size();)
    {
        DataBufferGLES* buffer = m_Pending[i];
        if (buffer->IsInUse())
        {
            ++i;
            continue;
        }
        m_Pending[i] = m_Pending.back();
        m_Pending.pop_back();
        Pool(buffer);
    }

    if (m_CurrentFrame % 10 == 0)
        Trim();
}

void BufferManagerGLES::Trim()
{
    for (auto& pool : m_Pools)
    {
        for (auto it = pool.begin(); it != pool.end();)
        {
            DataBufferGLES* buffer = it->second;
            const float idle = float(uint32_t(m_CurrentFrame - buffer->GetLastUseFrame()));
            const float score = idle + std::min(float(buffer->GetSize()) * 0.000166666665f, 50.0f);
            if (score >= 59.0f && !buffer->IsInUse())
            {
                it = pool.erase(it);
                delete buffer;
            }
            else
                ++it;
        }
    }
}

void BufferManagerGLES::ForgetAll()
{
    for (DataBufferGLES* buffer : m_Pending)
    {
        buffer->ForgetName();
        delete buffer;
    }
    m_Pending.clear();
    for (auto& pool : m_Pools)
    {
        for (auto& entry : pool)
        {
            entry.second->ForgetName();
            delete entry.second;
        }
        pool.clear();
    }
}

BufferManagerGLES& GetBufferManagerGLES()
{
    if (s_Manager == nullptr)
        s_Manager =
            new (LabeledNew(sizeof(BufferManagerGLES), kMemGfxDevice, alignof(BufferManagerGLES), __FILE__, __LINE__))
                BufferManagerGLES();
    return *s_Manager;
}

void ReleaseBufferManagerGLES()
{
    if (s_Manager == nullptr)
        return;
    s_Manager->~BufferManagerGLES();
    LabeledDelete(s_Manager, kMemGfxDevice);
    s_Manager = nullptr;
}
