#pragma once
// WeakPtrSharedData: the shared block behind weak pointers. The target object creates it,
// holds one reference, and clears the block's pointer when it goes away; every WeakPtr to
// the target holds one more reference and then sees null. The block lives until the last
// holder releases it, and remembers the label it was allocated with.
//
//     class SoundInstance
//     {
//         WeakPtr<SoundInstance>::SharedData* m_Shared = WeakPtr<SoundInstance>::SharedData::Create(this, kMemAudio);
//     public:
//         ~SoundInstance() { m_Shared->Detach(); m_Shared->Release(); }
//         WeakPtr<SoundInstance> GetHandle() const { return WeakPtr<SoundInstance>(m_Shared); }
//     };
//     WeakPtr<SoundInstance> handle = instance->GetHandle();
//     if (SoundInstance* live = handle.Get()) ...     // null once the instance is destroyed

#include <atomic>
#include <new>

#include "Runtime/Core/Utilities/ThreadSharedObject.h"

class WeakPtrSharedData : public ThreadSharedObject
{
public:
    // Reference count 1, the label stored.
    explicit WeakPtrSharedData(MemLabelIdentifier label) : m_MemoryLabel(label) {}

    MemLabelIdentifier GetMemoryLabel() const { return m_MemoryLabel; }
    // Drops one reference, freeing the block with its own label after the last.
    void Release() { ThreadSharedObject::Release(m_MemoryLabel); }

private:
    MemLabelIdentifier m_MemoryLabel;
};

// A weak reference to a T that owns a WeakPtr<T>::SharedData block.
template<class T>
class WeakPtr
{
public:
    class SharedData : public WeakPtrSharedData
    {
    public:
        // A new block allocated with `label`, pointing at `target`; the caller holds its one reference.
        static SharedData* Create(T* target, MemLabelIdentifier label)
        {
            void* memory = LabeledNew(sizeof(SharedData), label, alignof(SharedData), "", __LINE__);
            return memory ? new (memory) SharedData(target, label) : nullptr;
        }

        T* GetTarget() const { return m_Target.load(std::memory_order_acquire); }
        // The target calls this when it goes away.
        void Detach() { m_Target.store(nullptr, std::memory_order_release); }

    private:
        SharedData(T* target, MemLabelIdentifier label) : WeakPtrSharedData(label), m_Target(target) {}
        std::atomic<T*> m_Target;
    };

    WeakPtr() : m_Data(nullptr) {}
    explicit WeakPtr(SharedData* data) : m_Data(data)
    {
        if (m_Data)
            m_Data->AddRef();
    }
    WeakPtr(const WeakPtr& other) : WeakPtr(other.m_Data) {}
    WeakPtr(WeakPtr&& other) noexcept : m_Data(other.m_Data) { other.m_Data = nullptr; }
    ~WeakPtr() { Reset(); }

    WeakPtr& operator=(WeakPtr other) noexcept
    {
        SharedData* previous = m_Data;
        m_Data = other.m_Data;
        other.m_Data = previous;
        return *this;
    }

    // The target, or null once it has gone away (or for an empty WeakPtr).
    T* Get() const { return m_Data ? m_Data->GetTarget() : nullptr; }

    void Reset()
    {
        if (m_Data)
            m_Data->Release();
        m_Data = nullptr;
    }

private:
    SharedData* m_Data;
};
