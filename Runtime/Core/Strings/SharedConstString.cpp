#include "Runtime/Core/Strings/SharedConstString.h"

#include <cstddef>
#include <cstring>

#include "Runtime/Core/Strings/CommonString.h"

namespace
{
// Heap record: count, label, the characters and their zero. The string points at the characters.
struct Record
{
    int32_t count;
    MemLabelIdentifier label;
    char text[1];
};

constexpr size_t kHeaderSize = offsetof(Record, text);
static_assert(kHeaderSize == 8, "count and label precede the characters");

Record* RecordOf(const char* text)
{
    return reinterpret_cast<Record*>(const_cast<char*>(text) - kHeaderSize);
}

bool IsHeapText(const char* text)
{
    return text && !CommonString::IsInBuffer(text);
}

// Shares or copies the text; the result holds one reference.
const char* Acquire(const char* text, MemLabelIdentifier label)
{
    if (!text)
        return CommonString::GetEmptyString();
    if (const char* common = CommonString::Find(text))
        return common;
    size_t length = std::strlen(text);
    Record* record =
        static_cast<Record*>(LabeledMalloc(length + kHeaderSize + 1, 16, label, kAllocateOptionNone, "", __LINE__));
    if (!record)
        return CommonString::GetEmptyString();
    record->count = 1;
    record->label = label;
    std::memcpy(record->text, text, length + 1);
    return record->text;
}
}

SharedConstString::SharedConstString() : m_Text(CommonString::GetEmptyString())
{
}

SharedConstString::SharedConstString(const SharedConstString& other) : m_Text(nullptr)
{
    CopyFrom(other);
}

SharedConstString::SharedConstString(SharedConstString&& other) noexcept : m_Text(other.m_Text)
{
    other.m_Text = CommonString::GetEmptyString();
}

SharedConstString::~SharedConstString()
{
    Release();
}

SharedConstString& SharedConstString::operator=(const SharedConstString& other)
{
    CopyFrom(other);
    return *this;
}

SharedConstString& SharedConstString::operator=(SharedConstString&& other) noexcept
{
    if (this != &other)
    {
        Release();
        m_Text = other.m_Text;
        other.m_Text = CommonString::GetEmptyString();
    }
    return *this;
}

void SharedConstString::Release()
{
    if (IsHeapText(m_Text))
    {
        Record* record = RecordOf(m_Text);
        if (__atomic_sub_fetch(&record->count, 1, __ATOMIC_ACQ_REL) == 0)
            LabeledFree(record, record->label);
    }
    m_Text = nullptr;
}

void SharedConstString::InitEmpty()
{
    Release();
    m_Text = CommonString::GetEmptyString();
}

void SharedConstString::CopyFrom(const SharedConstString& other)
{
    // Take the new reference first: releasing may free the very record being shared.
    const char* text = other.m_Text;
    if (IsHeapText(text))
        __atomic_add_fetch(&RecordOf(text)->count, 1, __ATOMIC_RELAXED);
    Release();
    m_Text = text;
}

void SharedConstString::Assign(const char* text, MemLabelIdentifier label)
{
    // The text may be our own: copy it before releasing.
    const char* acquired = Acquire(text, label);
    Release();
    m_Text = acquired;
}

bool SharedConstString::IsCommonString() const
{
    return !IsHeapText(m_Text);
}

int32_t SharedConstString::GetReferenceCount() const
{
    return IsHeapText(m_Text) ? __atomic_load_n(&RecordOf(m_Text)->count, __ATOMIC_RELAXED) : 0;
}

MemLabelIdentifier SharedConstString::GetMemoryLabel() const
{
    return IsHeapText(m_Text) ? RecordOf(m_Text)->label : -1;
}

bool operator==(const SharedConstString& a, const SharedConstString& b)
{
    return a.m_Text == b.m_Text || std::strcmp(a.c_str(), b.c_str()) == 0;
}
