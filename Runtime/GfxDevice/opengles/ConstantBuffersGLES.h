#pragma once
// ConstantBuffersGLES: the device's shader constant buffers on contexts with uniform buffers.
// Each buffer, known by (identifier, size), keeps a CPU copy, a data buffer, a binding point
// and a dirty flag. Parameter writes mark it dirty only when bytes change; Commit uploads the
// dirty ones (into a fresh data buffer when the GPU may still read the old one) and binds every
// buffer that has a binding point.
//
//     constantBuffers.Update(id, 64, nullptr);
//     int index = constantBuffers.Find(id, bindingPoint, 64);
//     constantBuffers.SetData(index, 16, &value, 4);
//     constantBuffers.Commit();       // before the draw
//     constantBuffers.RecordUse();    // after it
//
// GL thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

class DataBufferGLES;

class ConstantBuffersGLES
{
public:
    struct Entry
    {
        uint8_t* data;
        DataBufferGLES* buffer;
        int16_t bindingPoint;
        uint8_t dirty;
    };

    ConstantBuffersGLES() = default;
    ~ConstantBuffersGLES() { Clear(); }
    ConstantBuffersGLES(const ConstantBuffersGLES&) = delete;
    ConstantBuffersGLES& operator=(const ConstantBuffersGLES&) = delete;

    void Update(uint32_t identifier, uint32_t size, const void* data);
    int32_t Find(uint32_t identifier, int32_t bindingPoint, uint32_t size);
    void ResetBindings();
    void SetData(int32_t index, uint32_t offset, const void* data, uint32_t length);
    void Commit();
    void RecordUse();
    void Clear();

    size_t GetCount() const { return m_Entries.size(); }
    const Entry& GetEntry(int32_t index) const { return m_Entries[size_t(index)]; }

private:
    std::vector<uint32_t> m_Keys;
    std::vector<Entry> m_Entries;
};
