#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"

#include <new>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

ThreadedDisplayList* ThreadedDisplayList::Create(uint64_t clientId, const void* bytes, uint32_t size)
{
    void* memory = LabeledNew(sizeof(ThreadedDisplayList), kMemGfxDevice, 16, __FILE__, __LINE__);
    return new (memory) ThreadedDisplayList(clientId, bytes, size);
}

ThreadedDisplayList::ThreadedDisplayList(uint64_t clientId, const void* bytes, uint32_t size)
    : m_ClientId(clientId), m_Bytes(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size)
{
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    for (ThreadedDisplayList* child : children)
        child->Release();
}

void ThreadedDisplayList::Call(const ShaderPropertySheet*)
{
    GfxDeviceClient* client = GfxDeviceClient::FindLiveClient(m_ClientId);
    if (client == nullptr)
    {
        LogErrorMessage("GfxDevice: a display list was called after its device was destroyed");
        return;
    }
    client->CallDisplayList(*this);
}
