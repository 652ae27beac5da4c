#include "Runtime/Core/Strings/LabeledString.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr size_t kBlockAlignment = 16;
constexpr size_t kStackCopyLimit = 1999; // larger overlapping sources go to temporary memory

char* AllocateText(size_t capacity, MemLabelIdentifier label)
{
    return static_cast<char*>(LabeledMalloc(capacity + 1, kBlockAlignment, label, kAllocateOptionNone, "", __LINE__));
}
}

LabeledString::LabeledString(MemLabelIdentifier label) : m_Heap(nullptr), m_Length(0), m_Label(label)
{
    m_Inline[0] = '\0';
}

LabeledString::LabeledString(const char* text, MemLabelIdentifier label) : LabeledString(label)
{
    assign(text);
}

LabeledString::LabeledString(const char* text, size_t length, MemLabelIdentifier label) : LabeledString(label)
{
    assign(text, length);
}

LabeledString::LabeledString(const LabeledString& other) : LabeledString(other.m_Label)
{
    *this = other;
}

LabeledString::LabeledString(LabeledString&& other) noexcept
    : m_Heap(other.m_Heap), m_Length(other.m_Length), m_Label(other.m_Label)
{
    std::memcpy(m_Inline, other.m_Inline, sizeof(m_Inline));
    other.m_Heap = nullptr;
    other.m_Length = 0;
    other.m_Inline[0] = '\0';
}

LabeledString::~LabeledString()
{
    FreeOwned();
}

LabeledString& LabeledString::operator=(const LabeledString& other)
{
    if (this == &other)
        return *this;
    if (other.IsBorrowed())
        SetBorrowed(other.m_Heap, other.m_Length);
    else
        assign(other.data(), other.m_Length);
    return *this;
}

LabeledString& LabeledString::operator=(LabeledString&& other) noexcept
{
    if (this == &other)
        return *this;
    // A block of another label cannot change hands: copy instead.
    if (!other.IsOwned() || other.m_Label != m_Label)
        return *this = static_cast<const LabeledString&>(other);
    FreeOwned();
    m_Heap = other.m_Heap;
    m_Capacity = other.m_Capacity;
    m_Length = other.m_Length;
    other.m_Heap = nullptr;
    other.m_Length = 0;
    other.m_Inline[0] = '\0';
    return *this;
}

LabeledString& LabeledString::assign(const char* text)
{
    return assign(text ? text : "", text ? std::strlen(text) : 0);
}

LabeledString& LabeledString::assign(const char* text, size_t length)
{
    bool borrowed = IsBorrowed();
    char* d = MutableData();
    // Part of our own text: move it to the front. Borrowed text is not ours to write.
    if (!borrowed && text >= d && text < d + m_Length)
    {
        size_t offset = text - d;
        length = std::min(length, m_Length - offset);
        std::memmove(d, text, length);
        m_Length = length;
        d[length] = '\0';
        return *this;
    }
    if (!borrowed && length <= capacity())
    {
        if (length)
            std::memcpy(d, text, length);
        d[length] = '\0';
        m_Length = length;
        return *this;
    }
    FreeOwned();
    char* dest;
    if (length <= kInlineCapacity)
    {
        m_Heap = nullptr;
        dest = m_Inline;
    }
    else
    {
        dest = AllocateText(length, m_Label);
        m_Heap = dest;
        m_Capacity = length;
    }
    if (length)
        std::memcpy(dest, text, length);
    dest[length] = '\0';
    m_Length = length;
    return *this;
}

void LabeledString::SetBorrowed(const char* text, size_t length)
{
    FreeOwned();
    if (!text)
    {
        m_Heap = nullptr;
        m_Inline[0] = '\0';
        m_Length = 0;
        return;
    }
    m_Heap = const_cast<char*>(text);
    m_Capacity = 0;
    m_Length = length;
}

void LabeledString::clear()
{
    FreeOwned();
    m_Heap = nullptr;
    m_Inline[0] = '\0';
    m_Length = 0;
}

void LabeledString::reserve(size_t n)
{
    size_t current = IsInline() ? kInlineCapacity : IsOwned() ? m_Capacity : m_Length;
    if (n >= current)
        ReallocateStorage(n);
}

void LabeledString::ReallocateStorage(size_t n)
{
    if (IsInline())
    {
        if (n <= kInlineCapacity)
            return;
        char* block = AllocateText(n, m_Label);
        std::memcpy(block, m_Inline, m_Length + 1);
        m_Heap = block;
        m_Capacity = n;
        return;
    }
    size_t keep = std::min(m_Length, n);
    if (IsOwned())
    {
        if (n > kInlineCapacity)
        {
            m_Heap = static_cast<char*>(
                LabeledRealloc(m_Heap, n + 1, kBlockAlignment, m_Label, kAllocateOptionNone, "", __LINE__));
            m_Capacity = n;
        }
        else
        {
            char* block = m_Heap;
            std::memcpy(m_Inline, block, keep);
            LabeledFree(block, m_Label);
            m_Heap = nullptr;
        }
    }
    else
    {
        // Borrowed: copy the text, never free it.
        const char* borrowed = m_Heap;
        if (n <= kInlineCapacity)
        {
            std::memcpy(m_Inline, borrowed, keep);
            m_Heap = nullptr;
        }
        else
        {
            char* block = AllocateText(n, m_Label);
            std::memcpy(block, borrowed, keep);
            m_Heap = block;
            m_Capacity = n;
        }
    }
    m_Length = keep;
    MutableData()[keep] = '\0';
}

void LabeledString::resize(size_t length, bool grow)
{
    size_t cap = IsBorrowed() ? 0 : capacity();
    if (length > cap || IsBorrowed())
    {
        size_t doubled = cap * 2;
        ReallocateStorage(grow && doubled > length ? doubled : std::max(length, m_Length));
    }
    m_Length = length;
    MutableData()[length] = '\0';
}

void LabeledString::replace(size_t pos, size_t count, const char* text, size_t length)
{
    if (IsBorrowed())
        ReallocateStorage(m_Length);
    pos = std::min(pos, m_Length);
    count = std::min(count, m_Length - pos);

    // A source inside our own text moves with the tail: set it aside first.
    char stackCopy[kStackCopyLimit];
    char* heapCopy = nullptr;
    const char* d = data();
    if (length && text < d + m_Length + 1 && text + length > d)
    {
        char* aside = stackCopy;
        if (length > kStackCopyLimit)
            aside = heapCopy =
                static_cast<char*>(LabeledMalloc(length, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__));
        std::memcpy(aside, text, length);
        text = aside;
    }

    size_t oldLength = m_Length;
    size_t newLength = oldLength + length - count;
    size_t tail = oldLength - pos - count;
    if (newLength > oldLength)
    {
        resize(newLength, true);
        char* w = MutableData();
        std::memmove(w + pos + length, w + pos + count, tail);
    }
    else
    {
        char* w = MutableData();
        std::memmove(w + pos + length, w + pos + count, tail);
        resize(newLength, true);
    }
    if (length)
        std::memcpy(MutableData() + pos, text, length);
    if (heapCopy)
        LabeledFree(heapCopy, kMemTempAlloc);
}

bool LabeledString::compare(const LabeledString& a, const LabeledString& b)
{
    size_t common = std::min(a.m_Length, b.m_Length);
    int c = common ? std::memcmp(a.data(), b.data(), common) : 0;
    if (c != 0)
        return c < 0;
    return a.m_Length < b.m_Length;
}

void LabeledString::FreeOwned()
{
    if (IsOwned())
    {
        LabeledFree(m_Heap, m_Label);
        m_Heap = nullptr;
        m_Inline[0] = '\0';
    }
}
