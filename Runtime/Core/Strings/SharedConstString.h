#pragma once
// SharedConstString: an immutable name shared by pointer. A name found in the common-string
// block is a pointer into it (no count, no allocation); any other text is a
// reference-counted heap copy under the label given at Assign. Copies share; the count is
// atomic, so copies may be made and released on any thread.
//
//     SharedConstString name;                  // the empty common string
//     name.Assign("m_Name", kMemAnimation);    // points into the common block
//     name.Assign("Smile", kMemAnimation);     // heap record, count 1
//     SharedConstString other(name);           // count 2

#include <cstdint>
#include <string_view>

#include "Runtime/Core/Memory/MemoryLabels.h"

class SharedConstString
{
public:
    SharedConstString();
    SharedConstString(const SharedConstString& other);
    SharedConstString(SharedConstString&& other) noexcept;
    ~SharedConstString();
    SharedConstString& operator=(const SharedConstString& other);
    SharedConstString& operator=(SharedConstString&& other) noexcept;

    // Releases the old text, then points at the empty common string.
    void InitEmpty();
    // Releases the old text, then shares the common name or makes a heap copy (count 1).
    // A null text counts as empty.
    void Assign(const char* text, MemLabelIdentifier label);
    // Releases the old text, then shares the other's.
    void CopyFrom(const SharedConstString& other);

    const char* c_str() const { return m_Text ? m_Text : ""; }
    operator std::string_view() const { return c_str(); }
    bool IsCommonString() const;
    // Count of the heap record; 0 for a common name.
    int32_t GetReferenceCount() const;
    // Label of the heap record; -1 for a common name.
    MemLabelIdentifier GetMemoryLabel() const;

    friend bool operator==(const SharedConstString& a, const SharedConstString& b);
    friend bool operator==(const SharedConstString& a, std::string_view b) { return std::string_view(a) == b; }

private:
    void Release();

    const char* m_Text;
};
