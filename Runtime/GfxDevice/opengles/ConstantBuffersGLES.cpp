#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"

#include <cstring>

#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"

namespace
{
uint32_t MakeKey(uint32_t identifier, uint32_t size)
{
    return (identifier & 0xFFFFu) | (size << 16);
}
} // namespace

void ConstantBuffersGLES::Update(uint32_t identifier, uint32_t size, const void* data)
{
    const uint32_t key = MakeKey(identifier, size);
    for (size_t i = 0; i < m_Keys.size(); ++i)
    {
        if (m_Keys[i] != key)
            continue;
        if (data != nullptr)
        {
            std::memcpy(m_Entries[i].data, data, size);
            m_Entries[i].dirty = 1;
        }
        return;
    }
    Entry entry;
    entry.data = new uint8_t[size];
    if (data != nullptr)
        std::memcpy(entry.data, data, size);
    else
        std::memset(entry.data, 0, size);
    entry.buffer = GetBufferManagerGLES().AcquireBuffer(int32_t(size), kGlesUsageConstant, false);
    entry.bindingPoint = -1;
    entry.dirty = 1;
    m_Entries.push_back(entry);
    m_Keys.push_back(key);
}

int32_t ConstantBuffersGLES::Find(uint32_t identifier, int32_t bindingPoint, uint32_t size)
{
    const uint32_t key = MakeKey(identifier, size);
    for (size_t i = 0; i < m_Keys.size(); ++i)
    {
        if (m_Keys[i] != key)
            continue;
        if (bindingPoint >= 0)
            m_Entries[i].bindingPoint = int16_t(bindingPoint);
        return int32_t(i);
    }
    return -1;
}

void ConstantBuffersGLES::ResetBindings()
{
    for (Entry& entry : m_Entries)
        entry.bindingPoint = -1;
}

void ConstantBuffersGLES::SetData(int32_t index, uint32_t offset, const void* data, uint32_t length)
{
    Entry& entry = m_Entries[size_t(index)];
    uint8_t* target = entry.data + offset;
    if (std::memcmp(target, data, length) == 0)
        return;
    std::memcpy(target, data, length);
    entry.dirty = 1;
}

void ConstantBuffersGLES::Commit()
{
    GlesApi* api = GetCurrentGlesApi();
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        Entry& entry = m_Entries[i];
        const int32_t size = int32_t(m_Keys[i] >> 16);
        if (entry.dirty)
        {
            // Never overwrite what the GPU may still read: swap in another buffer instead.
            if (entry.buffer->IsInUse())
            {
                entry.buffer->Release();
                entry.buffer = GetBufferManagerGLES().AcquireBuffer(size, kGlesUsageConstant, false);
            }
            entry.buffer->Upload(0, size, entry.data);
        }
        if (entry.bindingPoint >= 0 && api != nullptr)
            api->BindUniformBuffer(uint32_t(entry.bindingPoint), entry.buffer->GetName());
        entry.dirty = 0;
    }
}

void ConstantBuffersGLES::RecordUse()
{
    for (Entry& entry : m_Entries)
    {
        if (entry.buffer != nullptr && entry.bindingPoint >= 0)
            entry.buffer->RecordUse();
    }
}

void ConstantBuffersGLES::Clear()
{
    for (Entry& entry : m_Entries)
    {
        delete[] entry.data;
        if (entry.buffer != nullptr)
            entry.buffer->Release();
    }
    m_Entries.clear();
    m_Keys.clear();
}
