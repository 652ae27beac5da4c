#pragma once
// dynamic_array<T>: the engine's growable array on labelled memory.
// Data pointer, label, size and capacity; the top bit of the capacity marks memory the
// array does not own (set by assign_external), which it never frees or grows in place.
// Growth doubles the capacity, at least to 1. Elements must be relocatable by memcpy
// only when resize_uninitialized is used; everything else constructs and destroys.
//
//     dynamic_array<int> ids(kMemDefault);
//     ids.push_back(7);
//     ids.resize_initialized(16, 0);
//     for (int id : ids) ...
//
// Misuse by the caller (an index past the end, front, back or pop_back of an empty array, an
// iterator outside the array) fails a QUELLIN_ASSERT.

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

template<typename T, size_t Align = alignof(T)>
class dynamic_array
{
public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef size_t size_type;

    explicit dynamic_array(MemLabelIdentifier label = kMemDynamicArray) : m_Label(label) {}

    dynamic_array(size_t count, const T& value, MemLabelIdentifier label = kMemDynamicArray) : m_Label(label)
    {
        resize_initialized(count, value);
    }

    dynamic_array(std::initializer_list<T> values, MemLabelIdentifier label = kMemDynamicArray) : m_Label(label)
    {
        reserve(values.size());
        for (const T& v : values)
            push_back(v);
    }

    dynamic_array(const dynamic_array& other) : m_Label(other.m_Label) { assign(other.begin(), other.end()); }

    dynamic_array(dynamic_array&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }

    ~dynamic_array() { clear_dealloc(); }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }

    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            clear_dealloc();
            m_Data = other.m_Data;
            m_Label = other.m_Label;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }

    // Element access -------------------------------------------------------
    T& operator[](size_t i)
    {
        QUELLIN_ASSERT(i < m_Size, "dynamic_array: index past the end");
        return m_Data[i];
    }
    const T& operator[](size_t i) const
    {
        QUELLIN_ASSERT(i < m_Size, "dynamic_array: index past the end");
        return m_Data[i];
    }
    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    T& front()
    {
        QUELLIN_ASSERT(m_Size != 0, "dynamic_array: front of an empty array");
        return m_Data[0];
    }
    const T& front() const
    {
        QUELLIN_ASSERT(m_Size != 0, "dynamic_array: front of an empty array");
        return m_Data[0];
    }
    T& back()
    {
        QUELLIN_ASSERT(m_Size != 0, "dynamic_array: back of an empty array");
        return m_Data[m_Size - 1];
    }
    const T& back() const
    {
        QUELLIN_ASSERT(m_Size != 0, "dynamic_array: back of an empty array");
        return m_Data[m_Size - 1];
    }
    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }

    // Size -----------------------------------------------------------------
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_t capacity() const { return m_Capacity & ~kExternalBit; }
    bool owns_data() const { return (m_Capacity & kExternalBit) == 0; }
    MemLabelIdentifier get_memory_label() const { return m_Label; }
    // Changing the label of an array that holds its own memory would free the block with the
    // wrong label: only an empty, unallocated array takes a new one.
    void set_memory_label(MemLabelIdentifier label)
    {
        if (m_Data == nullptr)
            m_Label = label;
    }

    void reserve(size_t count)
    {
        if (count > capacity() || !owns_data())
            reallocate(count > m_Size ? count : m_Size);
    }

    void resize_initialized(size_t count, const T& value = T())
    {
        if (count > capacity() || !owns_data())
            reallocate(count);
        for (size_t i = m_Size; i < count; ++i)
            new (m_Data + i) T(value);
        destroy_range(count, m_Size);
        m_Size = count;
    }

    // New elements are left as raw memory: only for trivially constructible types.
    void resize_uninitialized(size_t count)
    {
        static_assert(std::is_trivially_destructible_v<T>, "resize_uninitialized needs a trivial type");
        if (count > capacity() || !owns_data())
            reallocate(count);
        m_Size = count;
    }

    void clear()
    {
        destroy_range(0, m_Size);
        m_Size = 0;
    }

    // Clears and gives the memory back (never frees memory the array does not own).
    void clear_dealloc()
    {
        destroy_range(0, m_Size);
        if (m_Data && owns_data())
            LabeledFree(m_Data, m_Label);
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    void shrink_to_fit()
    {
        if (owns_data() && m_Size < capacity())
        {
            if (m_Size == 0)
                clear_dealloc();
            else
                reallocate(m_Size);
        }
    }

    // Modifiers -------------------------------------------------------------
    void push_back(const T& value)
    {
        if (m_Size == capacity() || !owns_data())
        {
            // value may live in this array: copy it before the block moves.
            T copy(value);
            grow();
            new (m_Data + m_Size) T(std::move(copy));
        }
        else
        {
            new (m_Data + m_Size) T(value);
        }
        ++m_Size;
    }

    void push_back(T&& value) { emplace_back(std::move(value)); }

    template<typename... Args>
    T& emplace_back(Args&&... args)
    {
        if (m_Size == capacity() || !owns_data())
        {
            T made(std::forward<Args>(args)...);
            grow();
            new (m_Data + m_Size) T(std::move(made));
        }
        else
        {
            new (m_Data + m_Size) T(std::forward<Args>(args)...);
        }
        return m_Data[m_Size++];
    }

    void pop_back()
    {
        QUELLIN_ASSERT(m_Size != 0, "dynamic_array: pop_back on an empty array");
        --m_Size;
        m_Data[m_Size].~T();
    }

    iterator insert(iterator where, const T& value)
    {
        QUELLIN_ASSERT(where >= begin() && where <= end(), "dynamic_array: insert at an iterator outside the array");
        size_t index = where - m_Data;
        T copy(value);
        emplace_back(std::move(copy));
        for (size_t i = m_Size - 1; i > index; --i)
            std::swap(m_Data[i], m_Data[i - 1]);
        return m_Data + index;
    }

    iterator insert(iterator where, const T* first, size_t count)
    {
        QUELLIN_ASSERT(where >= begin() && where <= end(), "dynamic_array: insert at an iterator outside the array");
        size_t index = where - m_Data;
        dynamic_array copy(m_Label);
        copy.assign(first, first + count); // the source may live in this array
        reserve(m_Size + count);
        for (size_t i = 0; i < count; ++i)
            emplace_back(std::move(copy[i]));
        rotate_tail(index, m_Size - count);
        return m_Data + index;
    }

    iterator erase(iterator where) { return erase(where, where + 1); }

    iterator erase(iterator first, iterator last)
    {
        QUELLIN_ASSERT(first >= begin() && first <= last && last <= end(),
                       "dynamic_array: erase of a range that is not inside the array");
        size_t from = first - m_Data;
        size_t count = last - first;
        for (size_t i = from; i + count < m_Size; ++i)
            m_Data[i] = std::move(m_Data[i + count]);
        destroy_range(m_Size - count, m_Size);
        m_Size -= count;
        return m_Data + from;
    }

    // Moves the last element into the hole: order is not kept.
    void erase_swap_back(iterator where)
    {
        QUELLIN_ASSERT(where >= begin() && where < end(),
                       "dynamic_array: erase_swap_back of an iterator outside the array");
        size_t index = where - m_Data;
        if (index + 1 != m_Size)
            m_Data[index] = std::move(m_Data[m_Size - 1]);
        pop_back();
    }

    void assign(const T* first, const T* last)
    {
        size_t count = last - first;
        if (first >= m_Data && first < m_Data + m_Size)
        {
            dynamic_array copy(m_Label);
            copy.assign(first, last);
            *this = std::move(copy);
            return;
        }
        clear();
        if (count > capacity() || !owns_data())
            reallocate(count);
        for (size_t i = 0; i < count; ++i)
            new (m_Data + i) T(first[i]);
        m_Size = count;
    }

    // Uses memory the caller owns; the array never frees it and copies out before growing.
    void assign_external(T* first, T* last)
    {
        clear_dealloc();
        m_Data = first;
        m_Size = last - first;
        m_Capacity = m_Size | kExternalBit;
    }

    void swap(dynamic_array& other) noexcept
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Label, other.m_Label);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }

    bool operator==(const dynamic_array& other) const
    {
        if (m_Size != other.m_Size)
            return false;
        for (size_t i = 0; i < m_Size; ++i)
            if (!(m_Data[i] == other.m_Data[i]))
                return false;
        return true;
    }

private:
    static constexpr size_t kExternalBit = size_t(1) << (sizeof(size_t) * 8 - 1);
    static constexpr size_t kAlignment = Align < 16 ? 16 : Align;

    void grow()
    {
        size_t doubled = capacity() * 2;
        reallocate(doubled < 1 ? 1 : doubled);
    }

    void destroy_range(size_t from, size_t to)
    {
        if (!owns_data())
            return;
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (size_t i = from; i < to; ++i)
                m_Data[i].~T();
    }

    void rotate_tail(size_t index, size_t oldSize)
    {
        // Brings the elements appended after oldSize to position index.
        for (size_t i = oldSize; i < m_Size; ++i)
            for (size_t j = i; j > index + (i - oldSize); --j)
                std::swap(m_Data[j], m_Data[j - 1]);
    }

    // Moves the elements into a new owned block of exactly newCapacity (>= size) elements.
    void reallocate(size_t newCapacity)
    {
        T* fresh = static_cast<T*>(LabeledMalloc(newCapacity * sizeof(T), kAlignment, m_Label, 0, "", __LINE__));
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            if (m_Size)
                std::memcpy(static_cast<void*>(fresh), m_Data, m_Size * sizeof(T));
        }
        else
        {
            // Elements in memory the array does not own are copied, never moved from or destroyed.
            bool owned = owns_data();
            for (size_t i = 0; i < m_Size; ++i)
            {
                if (owned)
                {
                    new (fresh + i) T(std::move(m_Data[i]));
                    m_Data[i].~T();
                }
                else
                {
                    new (fresh + i) T(m_Data[i]);
                }
            }
        }
        if (m_Data && owns_data())
            LabeledFree(m_Data, m_Label);
        m_Data = fresh;
        m_Capacity = newCapacity;
    }

    T* m_Data = nullptr;
    MemLabelIdentifier m_Label;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};
