#include "Runtime/Core/Strings/EngineString.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "Runtime/Core/Strings/TempString.h"

namespace
{
// Blocks are 16-aligned; the growth and limits are those of the standard string whose
// layout this is.
constexpr size_t kBlockAlignment = 16;
constexpr size_t kGrowthLimit = 0x3FFFFFE7; // below this the capacity at least doubles

[[noreturn]] void ThrowLengthError()
{
    throw std::length_error("EngineString: length exceeds the maximum size");
}

[[noreturn]] void ThrowOutOfRange()
{
    throw std::out_of_range("EngineString: position out of range");
}

// Block size for a capacity request: the characters plus terminator rounded up to 16.
size_t BlockSizeFor(size_t request)
{
    return request < 23 ? 23 : (request + 16) & ~size_t(15);
}

char* AllocateBlock(size_t size, MemLabelIdentifier label)
{
    void* block = LabeledMalloc(size, kBlockAlignment, label, kAllocateOptionNone, "", __LINE__);
    if (!block)
        throw std::bad_alloc();
    return static_cast<char*>(block);
}
}

#define ENGINE_STRING_TEMPLATE template<class Self, MemLabelIdentifier Label>
#define ENGINE_STRING EngineStringBase<Self, Label>

// ---------------------------------------------------------------------------------------
// Construction and assignment
// ---------------------------------------------------------------------------------------

ENGINE_STRING_TEMPLATE
ENGINE_STRING::EngineStringBase(const char* text)
{
    Init(text, text ? std::strlen(text) : 0);
}

ENGINE_STRING_TEMPLATE
ENGINE_STRING::EngineStringBase(size_t count, char c)
{
    Init(nullptr, 0);
    append(count, c);
}

ENGINE_STRING_TEMPLATE
ENGINE_STRING::EngineStringBase(EngineStringBase&& other) noexcept
{
    m_Long = other.m_Long;
    other.m_Long = LongForm{nullptr, 0, 0};
}

ENGINE_STRING_TEMPLATE
ENGINE_STRING::~EngineStringBase()
{
    if (is_long())
        LabeledFree(m_Long.data, Label);
}

ENGINE_STRING_TEMPLATE
ENGINE_STRING& ENGINE_STRING::operator=(const EngineStringBase& other)
{
    if (this != &other)
        assign(other.data(), other.size());
    return *this;
}

ENGINE_STRING_TEMPLATE
ENGINE_STRING& ENGINE_STRING::operator=(EngineStringBase&& other) noexcept
{
    if (this != &other)
    {
        if (is_long())
            LabeledFree(m_Long.data, Label);
        m_Long = other.m_Long;
        other.m_Long = LongForm{nullptr, 0, 0};
    }
    return *this;
}

ENGINE_STRING_TEMPLATE
void ENGINE_STRING::InitLong(const char* text, size_t length)
{
    if (length > kMaxSize)
        ThrowLengthError();
    size_t block = (length + 16) & ~size_t(15);
    char* dest = AllocateBlock(block, Label);
    SetLong(dest, length, block);
    std::memcpy(dest, text, length);
    dest[length] = '\0';
}

ENGINE_STRING_TEMPLATE
Self& ENGINE_STRING::assign(const char* text, size_t length)
{
    size_t cap = capacity();
    if (length <= cap)
    {
        char* d = data();
        if (length)
            std::memmove(d, text, length);
        SetSize(length);
    }
    else
    {
        size_t oldSize = size();
        GrowByAndReplace(cap, length - cap, oldSize, 0, oldSize, length, text);
    }
    return self();
}

ENGINE_STRING_TEMPLATE
Self& ENGINE_STRING::assign(const char* text)
{
    return assign(text, text ? std::strlen(text) : 0);
}

ENGINE_STRING_TEMPLATE
Self& ENGINE_STRING::assign(size_t count, char c)
{
    clear();
    return append(count, c);
}

// ---------------------------------------------------------------------------------------
// Growth
// ---------------------------------------------------------------------------------------

ENGINE_STRING_TEMPLATE
void ENGINE_STRING::GrowByAndReplace(size_t oldCapacity, size_t extra, size_t oldSize, size_t keep, size_t remove,
                                     size_t add, const char* text)
{
    if (extra > kMaxSize - 1 - oldCapacity)
        ThrowLengthError();
    size_t block;
    if (oldCapacity < kGrowthLimit)
        block = BlockSizeFor(std::max(oldCapacity + extra, 2 * oldCapacity));
    else
        block = kMaxSize;

    char* old = data();
    char* fresh = AllocateBlock(block, Label);
    if (keep)
        std::memcpy(fresh, old, keep);
    if (add && text)
        std::memcpy(fresh + keep, text, add);
    size_t rest = oldSize - remove - keep;
    if (rest)
        std::memcpy(fresh + keep + add, old + keep + remove, rest);
    if (is_long())
        LabeledFree(old, Label);
    size_t newSize = keep + add + rest;
    fresh[newSize] = '\0';
    SetLong(fresh, newSize, block);
}

// Moves the text into storage for `capacity` characters (inline when it fits).
ENGINE_STRING_TEMPLATE
void ENGINE_STRING::Reallocate(size_t capacity)
{
    size_t length = size();
    if (capacity <= kInlineCapacity)
    {
        if (!is_long())
            return;
        char* old = m_Long.data;
        std::memcpy(m_Short, old, length);
        m_Short[length] = '\0';
        m_Short[23] = static_cast<char>(length);
        LabeledFree(old, Label);
        return;
    }
    size_t block = BlockSizeFor(capacity);
    char* fresh = AllocateBlock(block, Label);
    std::memcpy(fresh, data(), length + 1);
    if (is_long())
        LabeledFree(m_Long.data, Label);
    SetLong(fresh, length, block);
}

ENGINE_STRING_TEMPLATE
void ENGINE_STRING::reserve(size_t wanted)
{
    if (wanted > kMaxSize)
        ThrowLengthError();
    if (wanted <= capacity())
        return;
    Reallocate(std::max(wanted, size()));
}

ENGINE_STRING_TEMPLATE
void ENGINE_STRING::shrink_to_fit()
{
    if (!is_long())
        return;
    size_t length = size();
    if (length <= kInlineCapacity || BlockSizeFor(length) < (m_Long.capacityWord & ~kLongBit))
        Reallocate(length);
}

// ---------------------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------------------

ENGINE_STRING_TEMPLATE
Self& ENGINE_STRING::AppendSlow(const char* text, size_t length)
{
    size_t cap = capacity();
    size_t oldSize = size();
    if (cap - oldSize >= length)
    {
        if (length)
        {
            char* d = data();
            std::memmove(d + oldSize, text, length);
            SetSize(oldSize + length);
        }
    }
    else
    {
        if (length > kMaxSize - oldSize)
            ThrowLengthError();
        GrowByAndReplace(cap, oldSize + length - cap, oldSize, oldSize, 0, length, text);
    }
    return self();
}

ENGINE_STRING_TEMPLATE
Self& ENGINE_STRING::append(const char* text)
{
    return append(text, text ? std::strlen(text) : 0);
}

ENGINE_STRING_TEMPLATE
Self& ENGINE_STRING::append(size_t count, char c)
{
    if (!count)
        return self();
    size_t cap = capacity();
    size_t oldSize = size();
    if (cap - oldSize < count)
    {
        if (count > kMaxSize - oldSize)
            ThrowLengthError();
        GrowByAndReplace(cap, oldSize + count - cap, oldSize, oldSize, 0, 0, nullptr);
    }
    std::memset(data() + oldSize, c, count);
    SetSize(oldSize + count);
    return self();
}

ENGINE_STRING_TEMPLATE
Self& ENGINE_STRING::insert(size_t pos, size_t count, char c)
{
    if (pos > size())
        ThrowOutOfRange();
    Self fill(count, c);
    return replace(pos, 0, fill.data(), count);
}

ENGINE_STRING_TEMPLATE
Self& ENGINE_STRING::erase(size_t pos, size_t count)
{
    return replace(pos, count, "", 0);
}

ENGINE_STRING_TEMPLATE
typename ENGINE_STRING::iterator ENGINE_STRING::erase(const_iterator where)
{
    size_t pos = where - data();
    replace(pos, 1, "", 0);
    return data() + pos;
}

ENGINE_STRING_TEMPLATE
typename ENGINE_STRING::iterator ENGINE_STRING::erase(const_iterator first, const_iterator last)
{
    size_t pos = first - data();
    replace(pos, last - first, "", 0);
    return data() + pos;
}

ENGINE_STRING_TEMPLATE
Self& ENGINE_STRING::replace(size_t pos, size_t count, const char* text, size_t length)
{
    size_t oldSize = size();
    if (pos > oldSize)
        ThrowOutOfRange();
    count = std::min(count, oldSize - pos);
    if (length && Overlaps(text, length))
    {
        // The source moves while the tail is shifted: work from a copy.
        Self copy(text, length);
        return replace(pos, count, copy.data(), length);
    }
    if (length > count && length - count > kMaxSize - oldSize)
        ThrowLengthError();
    size_t newSize = oldSize - count + length;
    size_t cap = capacity();
    if (newSize <= cap)
    {
        char* d = data();
        size_t tail = oldSize - pos - count;
        if (tail && length != count)
            std::memmove(d + pos + length, d + pos + count, tail);
        if (length)
            std::memcpy(d + pos, text, length);
        SetSize(newSize);
    }
    else
    {
        GrowByAndReplace(cap, newSize - cap, oldSize, pos, count, length, text);
    }
    return self();
}

ENGINE_STRING_TEMPLATE
void ENGINE_STRING::resize(size_t length, char c)
{
    size_t oldSize = size();
    if (length > oldSize)
        append(length - oldSize, c);
    else
        SetSize(length);
}

ENGINE_STRING_TEMPLATE
void ENGINE_STRING::swap(EngineStringBase& other) noexcept
{
    LongForm t = m_Long;
    m_Long = other.m_Long;
    other.m_Long = t;
}

// ---------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------

ENGINE_STRING_TEMPLATE
char& ENGINE_STRING::at(size_t i)
{
    if (i >= size())
        ThrowOutOfRange();
    return data()[i];
}

ENGINE_STRING_TEMPLATE
const char& ENGINE_STRING::at(size_t i) const
{
    if (i >= size())
        ThrowOutOfRange();
    return data()[i];
}

ENGINE_STRING_TEMPLATE
Self ENGINE_STRING::substr(size_t pos, size_t count) const
{
    size_t length = size();
    if (pos > length)
        ThrowOutOfRange();
    return Self(data() + pos, std::min(count, length - pos));
}

// ---------------------------------------------------------------------------------------
// Internals
// ---------------------------------------------------------------------------------------

ENGINE_STRING_TEMPLATE
void ENGINE_STRING::SetSize(size_t length)
{
    if (is_long())
    {
        m_Long.size = length;
        m_Long.data[length] = '\0';
    }
    else
    {
        m_Short[23] = static_cast<char>(length);
        m_Short[length] = '\0';
    }
}

ENGINE_STRING_TEMPLATE
void ENGINE_STRING::SetLong(char* block, size_t length, size_t blockSize)
{
    m_Long.data = block;
    m_Long.size = length;
    m_Long.capacityWord = blockSize | kLongBit;
}

ENGINE_STRING_TEMPLATE
bool ENGINE_STRING::Overlaps(const char* text, size_t length) const
{
    uintptr_t begin = reinterpret_cast<uintptr_t>(data());
    uintptr_t from = reinterpret_cast<uintptr_t>(text);
    return from + length > begin && from <= begin + size();
}

#undef ENGINE_STRING
#undef ENGINE_STRING_TEMPLATE

template class EngineStringBase<EngineString, kMemString>;
template class EngineStringBase<TempString, kMemTempAlloc>;

TempString EngineString::Join3(std::string_view first, std::string_view separator, std::string_view last)
{
    TempString result;
    bool both = !first.empty() && !last.empty();
    result.reserve(first.size() + (both ? separator.size() : 0) + last.size());
    result.append(first.data(), first.size());
    if (both)
        result.append(separator.data(), separator.size());
    result.append(last.data(), last.size());
    return result;
}
