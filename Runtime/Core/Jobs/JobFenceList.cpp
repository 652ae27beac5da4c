#include "Runtime/Core/Jobs/JobFenceList.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstdio>
#include <new>

// A fence holding a list has the list's address as its group and version 0, which no
// scheduled group ever has.

JobFenceList* JobFenceList::FromFence(const JobFence& fence)
{
    return fence.group != nullptr && fence.version == 0 ? reinterpret_cast<JobFenceList*>(fence.group) : nullptr;
}

void JobFenceList::Prepare(JobFence& fence, int32_t capacity)
{
    if (FromFence(fence) != nullptr)
        ScheduleCombine(fence); // a list never combined: it is no group to wait for
    WaitForJobFence(fence);
    if (capacity <= 0)
        return;
    void* memory = LabeledMalloc(sizeof(JobFenceList) + sizeof(JobFence) * static_cast<size_t>(capacity), 16,
                                 kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    JobFenceList* list = new (memory) JobFenceList();
    list->m_Capacity = capacity;
    list->m_Count = 0;
    list->m_Spare = nullptr;
    for (int32_t i = 0; i < capacity; ++i)
        new (&list->Fences()[i]) JobFence();
    fence.group = reinterpret_cast<JobGroup*>(list);
    fence.version = 0;
}

void JobFenceList::ScheduleJobForEachDepends(JobFence& listFence, JobForEachFunc function, void* userData,
                                             int32_t count, const JobFence& dependsOn, JobFunc combine, int32_t flags)
{
    JobFence scheduled;
    ::ScheduleJobForEachDepends(scheduled, function, userData, count, dependsOn, combine, flags);
    if (!scheduled.HasGroup())
        return; // ran already, or nothing to run

    JobFenceList* list = FromFence(listFence);
    if (list == nullptr || list->m_Count >= list->m_Capacity)
    {
        char message[160];
        std::snprintf(message, sizeof(message),
                      "JobFenceList holds no room for another fence (capacity %d); waiting for the jobs at once.",
                      list != nullptr ? list->m_Capacity : 0);
        LogErrorMessage(message);
        WaitForJobFence(scheduled);
        return;
    }
    list->Fences()[list->m_Count++] = scheduled;
}

void JobFenceList::WaitAndFree(void* data)
{
    JobFenceList* list = static_cast<JobFenceList*>(data);
    for (int32_t i = 0; i < list->m_Count; ++i)
        WaitForJobFence(list->Fences()[i]);
    list->~JobFenceList();
    LabeledFree(list, kMemTempJobAlloc);
}

void JobFenceList::ScheduleCombine(JobFence& fence, int32_t flags)
{
    JobFenceList* list = FromFence(fence);
    if (list == nullptr)
        return;
    fence.Clear();
    if (list->m_Count == 0)
    {
        list->~JobFenceList();
        LabeledFree(list, kMemTempJobAlloc);
        return;
    }
    const JobFence first = list->Fences()[0];
    ScheduleJobDepends(fence, &JobFenceList::WaitAndFree, list, first, flags);
}
