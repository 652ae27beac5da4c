#pragma once
// LabeledString: a string that carries its own memory label. Up to 15 characters live
// inline; longer text is an owned block of length + 1 bytes under the label. It can also
// borrow text it does not own (never freed, not necessarily followed by a zero): the key
// type of the tag, layer and sorting-layer name tables.
//
//     LabeledString name("Default", kMemBaseObject);
//     LabeledString key(kMemBaseObject);
//     key.SetBorrowed(text, length);              // refers, does not copy
//     std::map<LabeledString, int> byName;        // ordered by LabeledString::compare
//
// Assigning one labelled string to another keeps the target's label; copy construction
// takes the source's.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Runtime/Core/Memory/MemoryLabels.h"

class LabeledString
{
public:
    static constexpr size_t kInlineCapacity = 15;
    static constexpr size_t npos = size_t(-1);

    explicit LabeledString(MemLabelIdentifier label = kMemString);
    LabeledString(const char* text, MemLabelIdentifier label);
    LabeledString(const char* text, size_t length, MemLabelIdentifier label);
    LabeledString(const LabeledString& other);
    LabeledString(LabeledString&& other) noexcept;
    ~LabeledString();

    LabeledString& operator=(const LabeledString& other);
    LabeledString& operator=(LabeledString&& other) noexcept;

    // Copies the characters; the text may be part of this string's own text.
    LabeledString& assign(const char* text, size_t length);
    LabeledString& assign(const char* text);
    // Refers to text the string does not own (frees an owned block first).
    void SetBorrowed(const char* text, size_t length);
    // Frees an owned block; empty and inline afterwards.
    void clear();
    // Grows the storage when n is at least the current capacity; a borrowed string copies
    // its text into storage of its own.
    void reserve(size_t n);
    // Replaces count characters at pos with the given text (which may be part of this string).
    void replace(size_t pos, size_t count, const char* text, size_t length);
    void append(const char* text, size_t length) { replace(m_Length, 0, text, length); }
    // Sets the length; characters beyond the old length are left unset. With grow, storage
    // that must grow at least doubles.
    void resize(size_t length, bool grow = false);

    // Less-than: unsigned bytes over the shorter length, then the shorter first.
    static bool compare(const LabeledString& a, const LabeledString& b);

    const char* data() const { return m_Heap ? m_Heap : m_Inline; }
    // A borrowed text is zero-terminated only if the text it borrows is.
    const char* c_str() const { return data(); }
    size_t size() const { return m_Length; }
    size_t length() const { return m_Length; }
    bool empty() const { return m_Length == 0; }
    // 15 inline, the block's capacity when owned, 0 when borrowed.
    size_t capacity() const { return m_Heap ? m_Capacity : kInlineCapacity; }
    MemLabelIdentifier get_memory_label() const { return m_Label; }
    bool IsInline() const { return m_Heap == nullptr; }
    bool IsBorrowed() const { return m_Heap != nullptr && m_Capacity == 0; }
    bool IsOwned() const { return m_Heap != nullptr && m_Capacity != 0; }

    operator std::string_view() const { return std::string_view(data(), m_Length); }

    friend bool operator==(const LabeledString& a, const LabeledString& b)
    {
        return std::string_view(a) == std::string_view(b);
    }
    friend bool operator==(const LabeledString& a, std::string_view b) { return std::string_view(a) == b; }
    friend bool operator<(const LabeledString& a, const LabeledString& b) { return compare(a, b); }

private:
    char* MutableData() { return m_Heap ? m_Heap : m_Inline; }
    void FreeOwned();
    void ReallocateStorage(size_t n);

    char* m_Heap;
    union
    {
        char m_Inline[16];
        size_t m_Capacity; // with a heap pointer; 0 means borrowed
    };
    size_t m_Length;
    MemLabelIdentifier m_Label;
};
