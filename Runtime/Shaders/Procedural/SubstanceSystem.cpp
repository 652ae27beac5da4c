#include "Runtime/Shaders/Procedural/SubstanceSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Utilities/SystemInfo.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
SubstanceSystem* s_System = nullptr;

bool CompareAndSwap(std::atomic<int32_t>& value, int32_t expected, int32_t desired)
{
    return value.compare_exchange_strong(expected, desired);
}

ProceduralMaterial* FindMaterial(int32_t id)
{
    Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
    return object != nullptr && object->IsDerivedFrom<ProceduralMaterial>() ? static_cast<ProceduralMaterial*>(object)
                                                                            : nullptr;
}
} // namespace

SubstanceSystem* GetSubstanceSystem()
{
    return s_System;
}

SubstanceSystem* CreateSubstanceSystem(int32_t processorUsage)
{
    if (s_System == nullptr)
        s_System = new (LabeledNew(sizeof(SubstanceSystem), kMemSubstance, 16, __FILE__, __LINE__))
            SubstanceSystem(processorUsage);
    return s_System;
}

void DestroySubstanceSystem()
{
    if (s_System == nullptr)
        return;
    SubstanceSystem* system = s_System;
    system->~SubstanceSystem();
    s_System = nullptr;
    LabeledDelete(system, kMemSubstance);
}

// ---- Command lists ------------------------------------------------------------------------------

void SubstanceCommandList::PushBack(const SubstanceCommand& command)
{
    if (m_Size == m_Capacity)
    {
        const size_t capacity = m_Capacity == 0 ? 1 : m_Capacity * 2;
        void* grown =
            LabeledRealloc(m_Data, capacity * sizeof(SubstanceCommand), 16, kMemSubstance, 0, __FILE__, __LINE__);
        if (grown == nullptr)
        {
            LogErrorMessage("Could not grow a substance command list");
            return;
        }
        m_Data = static_cast<SubstanceCommand*>(grown);
        m_Capacity = capacity;
    }
    m_Data[m_Size++] = command;
}

void SubstanceCommandList::Release()
{
    if (m_Data != nullptr)
        LabeledFree(m_Data, kMemSubstance);
    m_Data = nullptr;
    m_Size = 0;
    m_Capacity = 0;
}

void SubstanceCommandList::Swap(SubstanceCommandList& other)
{
    std::swap(m_Data, other.m_Data);
    std::swap(m_Size, other.m_Size);
    std::swap(m_Capacity, other.m_Capacity);
}

// ---- Linked data --------------------------------------------------------------------------------

LinkedSubstanceData* LinkedSubstanceData::Create()
{
    void* memory = LabeledNew(sizeof(LinkedSubstanceData), kMemSubstance, 32, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) LinkedSubstanceData() : nullptr;
}

void LinkedSubstanceData::Release()
{
    if (m_RefCount.fetch_sub(1) != 1)
        return;
    SubstanceSystem* system = GetSubstanceSystem();
    if (system != nullptr)
    {
        system->ForgetHandle(m_Handle);
        system->ForgetCurrentPackage(this);
    }
    if (m_Handle != nullptr)
    {
        if (system != nullptr)
            system->ReleaseHandle(m_Handle);
        else
            SubstanceEngine::HandleRelease(m_Handle);
    }
    if (!m_OwnedByPackage && m_LinkedData != nullptr)
        LabeledFree(m_LinkedData, kMemSubstance);
    this->~LinkedSubstanceData();
    LabeledDelete(this, kMemSubstance);
}

// ---- Life cycle ---------------------------------------------------------------------------------

SubstanceSystem::SubstanceSystem(int32_t processorUsage) : m_ProcessorUsage(processorUsage)
{
    m_ProcessorCount = GetCpuCount();
    const SubstanceEngineCallbacks callbacks{this, &KitAllocate, &KitRelease, &KitOutput};
    if (SubstanceEngine::ContextInit(&m_Context, &callbacks) != kSubstanceSuccess)
    {
        LogErrorMessage("Failed to initialize the substance engine");
        m_Context = nullptr;
    }
    // Generation starts enabled; the worker turns it on with the first list it executes.
    SubstanceCommand enable;
    enable.kind = kSubstanceCmdEnableGeneration;
    AppendFront(enable);
    m_Worker.SetName("SubstanceWorker");
    m_Worker.Run(&WorkerLoop, this);
}

SubstanceSystem::~SubstanceSystem()
{
    // Whatever the worker holds is finished first; nothing is handed over afterwards.
    WaitForWorkerIdle();
    m_Quit.store(true);
    m_WorkerWake.Signal();
    m_WaiterWake.Signal();
    m_Worker.WaitForExit();
    DestroySnapshotList(m_FrontList);
    DestroySnapshotList(m_BackList);
    DestroySnapshotList(m_MainList);
    for (ProceduralMaterialData* snapshot : m_ToLink)
        ProceduralMaterialData::DestroySnapshot(snapshot);
    m_ToLink.clear();
    for (auto& entry : m_Deliveries)
        for (auto& output : entry.second)
            OnFree(output.second.pixels);
    m_Deliveries.clear();
    FreeComputedOutputs();
    for (const auto& spare : m_SpareOutputs)
        OnFree(spare.second);
    m_SpareOutputs.clear();
    m_SpareBytes = 0;
    m_CurrentLinkedData.store(nullptr);
    s_System = nullptr;
    if (m_Context != nullptr)
        SubstanceEngine::ContextRelease(m_Context);
}

void SubstanceSystem::DestroySnapshotList(SubstanceCommandList& list)
{
    for (size_t i = 0; i < list.Size(); ++i)
    {
        SubstanceCommand& c = list[i];
        switch (c.kind)
        {
            case kSubstanceCmdResetHandle:
            case kSubstanceCmdGenerate:
            case kSubstanceCmdQueueLink:
            case kSubstanceCmdLinked:
            case kSubstanceCmdCopyBack:
                ProceduralMaterialData::DestroySnapshot(static_cast<ProceduralMaterialData*>(c.pointer));
                break;
            case kSubstanceCmdDeliver: OnFree(c.output.pixels); break;
            case kSubstanceCmdReleaseHandle:
                SubstanceEngine::HandleRelease(static_cast<SubstanceHandle*>(c.pointer));
                break;
            default: break;
        }
    }
    list.Release();
}

void* SubstanceSystem::WorkerLoop(void* user)
{
    SubstanceSystem& system = *static_cast<SubstanceSystem*>(user);
    for (;;)
    {
        system.m_WorkerWake.WaitForSignal();
        if (system.m_Quit.load())
            break;
        system.ProcessCommands(system.m_BackList);
        int32_t busy = 1;
        while (!system.m_WorkerBusy.compare_exchange_weak(busy, 0))
            busy = 1;
        {
            std::lock_guard<std::mutex> lock(system.m_ProgressMutex);
            ++system.m_ProgressCount;
        }
        system.m_Progress.notify_all();
    }
    return nullptr;
}

void SubstanceSystem::WaitForWorkerIdle() const
{
    while (m_WorkerBusy.load() != 0)
        Thread::Sleep(0.0005);
}

// ---- Main thread --------------------------------------------------------------------------------

void SubstanceSystem::AppendFront(const SubstanceCommand& command)
{
    m_PendingCommands.fetch_add(1);
    m_FrontList.PushBack(command);
}

void SubstanceSystem::Update(bool skipAnimation)
{
    // 1. Link requests since the last pass.
    int32_t requests = m_LinkRequests.load();
    while (!m_LinkRequests.compare_exchange_weak(requests, 0))
    {
    }
    if (requests > 0)
    {
        SubstanceCommand link;
        link.kind = kSubstanceCmdLinkQueued;
        AppendFront(link);
    }
    // 2. The worker's answers.
    if (CompareAndSwap(m_MainListLock, 0, 1))
    {
        ProcessCommands(m_MainList);
        UnlockMainList();
        if (CompareAndSwap(m_MainListWaiter, 1, 0))
            m_WaiterWake.Signal();
    }
    // 3. Hand-off.
    if (!m_FrontList.Empty() && CompareAndSwap(m_WorkerBusy, 0, 1))
    {
        m_FrontList.Swap(m_BackList);
        m_WorkerWake.Signal();
    }
    // 4. Texture reads the worker waits for.
    ServeTextureRead();
    // 5. Animation.
    if (!m_Busy && !skipAnimation && IsWorldPlaying())
    {
        const float time = float(GetGameClock().GetCurTime());
        for (size_t i = 0; i < m_Animated.size();)
        {
            if (ProceduralMaterial* material = FindMaterial(m_Animated[i]))
            {
                material->UpdateTime(time);
                ++i;
            }
            else
                m_Animated.erase(m_Animated.begin() + long(i));
        }
    }
    // 6. Deliveries, at most 40 materials a step.
    const size_t n = std::min<size_t>(m_Deliveries.size(), 40);
    for (size_t k = 0; k < n; ++k)
    {
        auto entry = m_Deliveries.begin();
        ProceduralMaterial* material = FindMaterial(entry->first);
        if (material != nullptr)
        {
            std::vector<std::pair<void*, size_t>> uploaded;
            for (auto& item : entry->second)
            {
                Object* object = Object::IDToPointer(item.first);
                if (object != nullptr && object->IsDerivedFrom<ProceduralTexture>())
                {
                    static_cast<ProceduralTexture*>(object)->UploadGeneratedOutput(item.second);
                    uploaded.emplace_back(item.second.pixels, item.second.bytes);
                }
                else
                    OnFree(item.second.pixels);
                m_OutputsPending.fetch_sub(1);
            }
            material->AddPendingGenerations(-1);
            for (const auto& block : uploaded)
                RecycleOutput(block.first, block.second);
        }
        else
        {
            for (auto& item : entry->second)
                OnFree(item.second.pixels);
            m_OutputsPending.fetch_sub(int32_t(entry->second.size()));
        }
        m_Deliveries.erase(entry);
    }
    // 7. The worker waits for the device to take the uploads before it reuses memory.
    if (n > 0 && m_OutputsPending.load() == 0)
    {
        m_FencesPending.fetch_add(1);
        SubstanceCommand fence;
        fence.kind = kSubstanceCmdWaitFence;
        fence.first = IsGfxDevice() ? GetGfxDevice().InsertCPUFence() : 0;
        AppendFront(fence);
    }
}

void SubstanceSystem::WaitForAllSubstances()
{
    m_Busy = true;
    const bool mainThread = Thread::CurrentThreadIsMainThread();
    while (IsProcessing())
    {
        uint64_t seen;
        {
            std::lock_guard<std::mutex> lock(m_ProgressMutex);
            seen = m_ProgressCount;
        }
        if (mainThread)
            Update(false);
        if (!IsProcessing())
            break;
        // Work the last step queued for an idle worker (a fence after uploads) is handed off at
        // once: waiting for progress of a worker that has nothing would only sleep.
        if (mainThread && !m_FrontList.Empty() && m_WorkerBusy.load() == 0)
            continue;
        // At most a millisecond; less when the worker finishes a list before that.
        std::unique_lock<std::mutex> lock(m_ProgressMutex);
        m_Progress.wait_for(lock, std::chrono::milliseconds(1), [&] { return m_ProgressCount != seen; });
    }
    m_Busy = false;
}

bool SubstanceSystem::IsProcessing() const
{
    return m_PendingCommands.load() > 0 || m_OutputsPending.load() > 0 || m_FencesPending.load() > 0;
}

void SubstanceSystem::QueueSubstance(ProceduralMaterial& material, bool reset)
{
    if (material.IsBroken())
        return;
    material.CheckNotFrozen("QueueSubstance");
    ProceduralMaterialData& data = material.GetData();
    LinkedSubstanceData* linked = data.m_Linked;
    if (linked != nullptr && linked->m_Handle != nullptr)
    {
        if (reset)
        {
            ReleaseImageInputs(linked->m_Handle);
            for (size_t i = 0; i < m_FrontList.Size(); ++i)
                if (m_FrontList[i].kind == kSubstanceCmdResetHandle &&
                    static_cast<ProceduralMaterialData*>(m_FrontList[i].pointer)->m_Linked == linked)
                    return;
            SubstanceCommand command;
            command.kind = kSubstanceCmdResetHandle;
            command.pointer = ProceduralMaterialData::NewSnapshot(material);
            if (command.pointer != nullptr)
                AppendFront(command);
            return;
        }
        for (size_t i = 0; i < m_FrontList.Size(); ++i)
        {
            SubstanceCommand& queued = m_FrontList[i];
            ProceduralMaterialData* snapshot = static_cast<ProceduralMaterialData*>(queued.pointer);
            if (queued.kind == kSubstanceCmdGenerate && snapshot->m_MaterialID == material.GetInstanceID())
            {
                snapshot->CopyFromMaterial(material);
                material.AddPendingGenerations(-1);
                return;
            }
        }
        SubstanceCommand command;
        command.kind = kSubstanceCmdGenerate;
        command.pointer = ProceduralMaterialData::NewSnapshot(material);
        if (command.pointer != nullptr)
            AppendFront(command);
        return;
    }
    const bool playing = IsWorldPlaying();
    const int32_t behavior = data.m_LoadingBehavior;
    if (playing && (behavior == kSubstanceLoadNothing || behavior == kSubstanceLoadDoNothingAndCache))
        data.m_Flags |= kSubstanceGenerationRequested;
    if (QueueLink(material) && !(playing && behavior == kSubstanceLoadBakeAndDiscard))
        material.AddPendingGenerations(-1);
}

bool SubstanceSystem::QueueLink(ProceduralMaterial& material)
{
    const ProceduralMaterialData& data = material.GetData();
    if (material.IsBroken() || (data.m_Linked != nullptr && data.m_Linked->m_Handle != nullptr))
        return false;
    for (size_t i = 0; i < m_FrontList.Size(); ++i)
        if (m_FrontList[i].kind == kSubstanceCmdQueueLink &&
            static_cast<ProceduralMaterialData*>(m_FrontList[i].pointer)->m_MaterialID == material.GetInstanceID())
            return true;
    SubstanceCommand command;
    command.kind = kSubstanceCmdQueueLink;
    command.pointer = ProceduralMaterialData::NewSnapshot(material);
    if (command.pointer == nullptr)
        return false;
    AppendFront(command);
    m_LinkRequests.fetch_add(1);
    return false;
}

void SubstanceSystem::ReleaseHandle(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return;
    if (Thread::CurrentThreadIsMainThread() && m_WorkerBusy.load() > 0)
    {
        SubstanceCommand command;
        command.kind = kSubstanceCmdReleaseHandle;
        command.pointer = handle;
        AppendFront(command);
        return;
    }
    SubstanceEngine::HandleRelease(handle);
}

void SubstanceSystem::ServeTextureRead()
{
    if (!CompareAndSwap(m_TextureRead.pending, 1, 0))
        return;
    Image& image = *m_TextureRead.image;
    Object* object = Object::IDToPointer(m_TextureRead.textureID);
    Texture2D* texture =
        object != nullptr && object->IsDerivedFrom<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr;
    bool read = false;
    if (texture != nullptr)
    {
        image.ReformatImage(std::max(texture->GetDataWidth(), 1), std::max(texture->GetDataHeight(), 1),
                            kTexFormatRGBA32, true);
        read = image.IsValid() && texture->ExtractImage(&image, 2, true, 0);
        if (read)
        {
            if (texture->GetUsageMode() == 3)
                for (int32_t y = 0; y < image.GetHeight(); ++y)
                {
                    uint8_t* p = image.GetRowPtr(y);
                    for (int32_t x = 0; x < image.GetWidth(); ++x, p += 4)
                    {
                        const float nx = p[3] / 127.5f - 1.0f, ny = p[1] / 127.5f - 1.0f;
                        const float z = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
                        p[0] = p[3];
                        p[2] = uint8_t(std::min(255.0f, z * 255.0f + 0.5f));
                        p[3] = 255;
                    }
                }
            image.FlipImageY();
        }
        else
        {
            ProceduralMaterial* material = FindMaterial(m_TextureRead.materialID);
            char text[512];
            std::snprintf(
                text, sizeof(text),
                texture->IsReadable()
                    ? "ProceduralMaterial(%s): Texture input is compressed in undecompressable format, you "
                      "should switch it to RAW, then reimport the material"
                    : "ProceduralMaterial(%s): Unexpected error (Texture input is not in RAM), try a reimport",
                material != nullptr ? material->GetName() : "");
            LogMessage(text, 0, __FILE__, __LINE__, kLogModeError, texture->GetInstanceID());
        }
    }
    if (!read)
    {
        if (!image.IsValid())
            image.ReformatImage(1, 1, kTexFormatRGBA32, true);
        image.ClearImage(ColorRGBA32(255, 0, 0, 255), kClearImageColor | kClearImageAlpha);
    }
    m_WaiterWake.Signal();
}

// ---- Either thread ------------------------------------------------------------------------------

void SubstanceSystem::LockMainList()
{
    for (;;)
    {
        if (CompareAndSwap(m_MainListLock, 0, 1))
            return;
        int32_t waiter = 0;
        while (!m_MainListWaiter.compare_exchange_weak(waiter, 1))
            if (waiter == 1)
                break;
        // The holder may have let go before the waiter mark was seen: try once more first.
        if (CompareAndSwap(m_MainListLock, 0, 1))
        {
            CompareAndSwap(m_MainListWaiter, 1, 0);
            return;
        }
        if (m_Quit.load())
            return;
        m_WaiterWake.WaitForSignal();
    }
}

void SubstanceSystem::UnlockMainList()
{
    int32_t locked = 1;
    while (!m_MainListLock.compare_exchange_weak(locked, 0))
        locked = 1;
}

void SubstanceSystem::PostToMainThread(const SubstanceCommand& command, bool locked)
{
    if (locked)
        LockMainList();
    m_PendingCommands.fetch_add(1);
    m_MainList.PushBack(command);
    if (locked)
        UnlockMainList();
}

void SubstanceSystem::PostErrorLocked(int32_t materialID, int32_t error, const char* text)
{
    SubstanceCommand command;
    command.kind = kSubstanceCmdError;
    command.first = materialID;
    command.second = error;
    command.text = text;
    PostToMainThread(command, true);
}

void SubstanceSystem::ProcessCommands(SubstanceCommandList& list)
{
    if (list.Empty())
        return;
    for (size_t i = 0; i < list.Size(); ++i)
    {
        SubstanceCommand command = list[i];
        ProceduralMaterialData* snapshot = static_cast<ProceduralMaterialData*>(command.pointer);
        switch (command.kind)
        {
            case kSubstanceCmdRegisterMember:
            {
                MutexLockGuard lock(m_HandleMembersLock);
                m_HandleMembers[static_cast<SubstanceHandle*>(command.pointer)].insert(command.first);
                break;
            }
            case kSubstanceCmdResetHandle:
                if (snapshot->m_Linked != nullptr && snapshot->m_Linked->m_Handle != nullptr)
                    UpdateMemoryBudget(*snapshot->m_Linked, false);
                ProceduralMaterialData::DestroySnapshot(snapshot);
                break;
            case kSubstanceCmdError:
            {
                ProceduralMaterial* material = FindMaterial(command.first);
                char text[512];
                std::snprintf(text, sizeof(text), "%s Material(%s) Error Code (%u)", command.text ? command.text : "",
                              material != nullptr ? material->GetName() : "INVALID", uint32_t(command.second));
                LogMessage(text, 0, __FILE__, __LINE__, kLogModeError,
                           material != nullptr ? material->GetInstanceID() : 0);
                break;
            }
            case kSubstanceCmdLinkQueued: LinkQueued(); break;
            case kSubstanceCmdEnableGeneration:
            {
                int32_t value = m_GenerationEnabled.load();
                while (!m_GenerationEnabled.compare_exchange_weak(value, 1))
                {
                }
                break;
            }
            case kSubstanceCmdGenerate: GenerateMaterial(snapshot); break;
            case kSubstanceCmdRequeue:
                if (ProceduralMaterial* material = FindMaterial(command.first))
                    QueueSubstance(*material, true);
                break;
            case kSubstanceCmdQueueLink: m_ToLink.push_back(snapshot); break;
            case kSubstanceCmdLinked:
            case kSubstanceCmdCopyBack:
            {
                const int32_t id = snapshot->m_MaterialID;
                ProceduralMaterial::CopyBackFromData(snapshot);
                ProceduralMaterial* material = FindMaterial(id);
                if (material != nullptr)
                {
                    // Register the material with the handle it now shares, once.
                    LinkedSubstanceData* linked = material->GetData().m_Linked;
                    if (linked != nullptr && linked->m_Handle != nullptr &&
                        GetHandleMembers(linked->m_Handle).count(id) == 0)
                    {
                        SubstanceCommand member;
                        member.kind = kSubstanceCmdRegisterMember;
                        member.pointer = linked->m_Handle;
                        member.first = id;
                        AppendFront(member);
                    }
                    if (command.kind == kSubstanceCmdLinked)
                        QueueSubstance(*material, false);
                }
                break;
            }
            case kSubstanceCmdReleaseHandle:
                SubstanceEngine::HandleRelease(static_cast<SubstanceHandle*>(command.pointer));
                break;
            case kSubstanceCmdDeliver:
                m_Deliveries[command.first].emplace_back(command.second, command.output);
                m_OutputsPending.fetch_add(1);
                break;
            case kSubstanceCmdWaitFence:
                if (IsGfxDevice())
                    GetGfxDevice().WaitOnCPUFence(command.first);
                m_FencesPending.fetch_sub(1);
                break;
            case kSubstanceCmdGenerationDone:
                if (ProceduralMaterial* material = FindMaterial(command.first))
                    material->AddPendingGenerations(-1);
                break;
            default: break;
        }
        m_PendingCommands.fetch_sub(1);
    }
    if (list.Size() > 32)
        list.Release();
    else
        list.ClearKeepMemory();
}

void SubstanceSystem::BuildResourcesBlock(int32_t processorUsage, int32_t processorCount, uint64_t budget,
                                          uint8_t block[kSubstanceResourcesSize])
{
    std::memset(block, 0, kSubstanceResourcesSize);
    const int32_t half = std::max(std::max(processorCount, 1) / 2, 1);
    for (int32_t i = 0; i < 32; ++i)
    {
        const bool unused = (processorUsage == 2 && i >= half) || (processorUsage == 1 && i > 0);
        block[4 + i] = unused ? 1 : 9;
    }
    for (int32_t i = 0; i < 8; ++i)
        block[72 + i] = uint8_t(budget >> (8 * i));
}

void SubstanceSystem::UpdateMemoryBudget(LinkedSubstanceData& linked, bool active)
{
    if (linked.m_Handle == nullptr)
        return;
    static const uint64_t kIdle[4] = {0x4000000ull, 0x8000000ull, 0x10000000ull, 0};
    const uint64_t budget =
        active ? 0x4000000ull
               : (linked.m_CacheSizeIndex >= 0 && linked.m_CacheSizeIndex < 4 ? kIdle[linked.m_CacheSizeIndex] : 1ull);
    uint8_t block[kSubstanceResourcesSize];
    BuildResourcesBlock(m_ProcessorUsage, m_ProcessorCount, budget, block);
    if (m_ResourcesObserver != nullptr)
        m_ResourcesObserver(m_ResourcesObserverUser, block);
    if (SubstanceEngine::HandleOpB(linked.m_Handle, 0, block, nullptr, 0) != kSubstanceSuccess)
        LogErrorMessage("Failed to set substance memory budget");
    if (SubstanceEngine::HandleCompute(linked.m_Handle, 0) != kSubstanceSuccess)
        LogErrorMessage("Failed to update substance memory budget");
}

void SubstanceSystem::SetCurrentPackage(LinkedSubstanceData* linked)
{
    LinkedSubstanceData* previous = m_CurrentLinkedData.load();
    while (!m_CurrentLinkedData.compare_exchange_weak(previous, nullptr))
    {
    }
    if (previous != nullptr && linked != nullptr && previous->m_Handle != linked->m_Handle)
        UpdateMemoryBudget(*previous, false);
    if (linked != nullptr)
        UpdateMemoryBudget(*linked, true);
    LinkedSubstanceData* expected = nullptr;
    while (!m_CurrentLinkedData.compare_exchange_weak(expected, linked))
        expected = nullptr;
}

void SubstanceSystem::ForgetCurrentPackage(LinkedSubstanceData* linked)
{
    LinkedSubstanceData* expected = linked;
    m_CurrentLinkedData.compare_exchange_strong(expected, nullptr);
}

void* SubstanceSystem::OnMalloc(size_t size, size_t alignment)
{
    if (alignment <= 16 && size != 0)
    {
        MutexLockGuard lock(m_SpareLock);
        for (size_t i = 0; i < m_SpareOutputs.size(); ++i)
            if (m_SpareOutputs[i].first == size)
            {
                void* block = m_SpareOutputs[i].second;
                m_SpareBytes -= size;
                m_SpareOutputs.erase(m_SpareOutputs.begin() + long(i));
                return block;
            }
    }
    void* block = LabeledMalloc(size, alignment < 16 ? 16 : alignment, kMemSubstance, 0, __FILE__, __LINE__);
    if (block == nullptr)
    {
        char text[128];
        std::snprintf(text, sizeof(text), "Could not allocate %d bytes in OnMalloc (SubstanceSystem)", int(size));
        LogErrorMessage(text);
    }
    return block;
}

void SubstanceSystem::RecycleOutput(void* pixels, size_t bytes)
{
    if (pixels == nullptr)
        return;
    if (bytes != 0)
    {
        MutexLockGuard lock(m_SpareLock);
        if (m_SpareBytes + bytes <= kSpareOutputBytes)
        {
            m_SpareOutputs.emplace_back(bytes, pixels);
            m_SpareBytes += bytes;
            return;
        }
    }
    OnFree(pixels);
}

size_t SubstanceSystem::GetSpareOutputBytes()
{
    MutexLockGuard lock(m_SpareLock);
    return m_SpareBytes;
}

void SubstanceSystem::OnFree(void* block)
{
    if (block != nullptr)
        LabeledFree(block, kMemSubstance);
}

void* SubstanceSystem::KitAllocate(void* user, size_t size, size_t alignment)
{
    return static_cast<SubstanceSystem*>(user)->OnMalloc(size, alignment);
}

void SubstanceSystem::KitRelease(void*, void* block)
{
    OnFree(block);
}

void SubstanceSystem::KitOutput(void* user, SubstanceHandle*, const SubstanceOutputData* output)
{
    SubstanceSystem& system = *static_cast<SubstanceSystem*>(user);
    auto record = system.m_OutputRecords.find(output->outputId);
    if (record == system.m_OutputRecords.end() || record->second.textureID == 0)
    {
        OnFree(output->pixels);
        return;
    }
    SubstanceOutput& slot = system.m_ComputedOutputs[record->second.textureID];
    OnFree(slot.pixels);
    slot.pixels = output->pixels;
    slot.descriptor = output->descriptor;
    slot.bytes = output->size;
}

void SubstanceSystem::FreeComputedOutputs()
{
    for (auto& entry : m_ComputedOutputs)
        OnFree(entry.second.pixels);
    m_ComputedOutputs.clear();
}

void SubstanceSystem::ReleaseImageInputs(SubstanceHandle* handle)
{
    for (int32_t id : GetHandleMembers(handle))
        if (ProceduralMaterial* material = FindMaterial(id))
            for (SubstanceImageInput& image : material->GetData().m_ImageInputs)
                image.ReleasePixels();
}

std::set<int32_t> SubstanceSystem::GetHandleMembers(SubstanceHandle* handle)
{
    MutexLockGuard lock(m_HandleMembersLock);
    auto it = m_HandleMembers.find(handle);
    return it == m_HandleMembers.end() ? std::set<int32_t>() : it->second;
}

void SubstanceSystem::RemoveHandleMember(SubstanceHandle* handle, int32_t materialID)
{
    MutexLockGuard lock(m_HandleMembersLock);
    auto it = m_HandleMembers.find(handle);
    if (it != m_HandleMembers.end())
        it->second.erase(materialID);
}

void SubstanceSystem::ForgetHandle(SubstanceHandle* handle)
{
    MutexLockGuard lock(m_HandleMembersLock);
    m_HandleMembers.erase(handle);
}

void SubstanceSystem::AddAnimated(int32_t materialID)
{
    if (std::find(m_Animated.begin(), m_Animated.end(), materialID) == m_Animated.end())
        m_Animated.push_back(materialID);
}

void SubstanceSystem::RemoveAnimated(int32_t materialID)
{
    m_Animated.erase(std::remove(m_Animated.begin(), m_Animated.end(), materialID), m_Animated.end());
}
