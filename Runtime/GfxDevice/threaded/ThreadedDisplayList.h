#pragma once
// ThreadedDisplayList: device calls recorded once by the device client (BeginRecording ..
// EndRecording) and played again by calling the list. The recorded bytes are ordinary command
// stream bytes ending with kGfxCmdEndDisplayList; the worker plays them as a nested stream.
//
//     client.BeginRecording();
//     client.SetViewport(rect);
//     client.DrawBuffers(...);
//     ThreadedDisplayList* list = nullptr;
//     client.EndRecording(&list, &sheet);   // runs the recording once
//     list->Call(&sheet);                   // and again, as often as wanted
//     list->Release();
//
// Program values are not sent through the stream yet, so a list carries no per-call patches and
// the sheet given to Call is not read. Calling a list whose client is gone logs an error.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ShaderPropertySheet;

class ThreadedDisplayList : public ThreadSharedObject
{
public:
    // Display lists nest at most this deep (the worker's nested streams).
    static constexpr int32_t kMaxNesting = 4;

    // Made by the client: one reference, allocated with kMemGfxDevice (Create).
    static ThreadedDisplayList* Create(uint64_t clientId, const void* bytes, uint32_t size);
    void Release() { ThreadSharedObject::Release(kMemGfxDevice); }

    void Call(const ShaderPropertySheet* properties);

    const uint8_t* GetBytes() const { return m_Bytes.data(); }
    uint32_t GetSize() const { return static_cast<uint32_t>(m_Bytes.size()); }

    // What the recording left: whether it bound shaders, the stages then active, the stencil
    // reference bits, and how deep the lists it calls nest (itself included).
    bool hasShaderState = false;
    bool stageActive[kShaderStageCount] = {};
    uint32_t stencilRefBits = 0;
    int32_t nesting = 1;
    // The lists this one calls: it holds a reference to each while it lives.
    std::vector<ThreadedDisplayList*> children;

private:
    ThreadedDisplayList(uint64_t clientId, const void* bytes, uint32_t size);
    ~ThreadedDisplayList() override;

    uint64_t m_ClientId;
    std::vector<uint8_t> m_Bytes;
};
