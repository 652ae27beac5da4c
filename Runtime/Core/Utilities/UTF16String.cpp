#include "Runtime/Core/Utilities/UTF16String.h"

#include "Runtime/Core/Utilities/UnicodeConversion.h"

#include <cstring>

UTF16String::UTF16String(MemLabelIdentifier label) : m_Text(nullptr), m_Length(0), m_Owns(false), m_Label(label)
{
}

UTF16String::UTF16String(const char* utf8, MemLabelIdentifier label) : UTF16String(label)
{
    const size_t byteCount = utf8 ? std::strlen(utf8) : 0;
    if (byteCount == 0 || byteCount > 0x3FFFFFFF)
        return;
    // One unit per byte always suffices, surrogate pairs included.
    char16_t* units = static_cast<char16_t*>(LabeledMalloc(byteCount * 2, 16, label, 0, __FILE__, __LINE__));
    if (!units)
        return;
    int32_t count = 0;
    if (!ConvertUTF8ToUTF16(utf8, static_cast<int32_t>(byteCount), units, &count) || count == 0)
    {
        LabeledFree(units, label);
        return;
    }
    m_Text = units;
    m_Length = count;
    m_Owns = true;
}

UTF16String::UTF16String(const UTF16String& other, MemLabelIdentifier label) : UTF16String(label)
{
    CopyUnits(other.m_Text, other.m_Length);
}

UTF16String::~UTF16String()
{
    Release();
}

void UTF16String::Assign(const UTF16String& other)
{
    if (&other == this)
        return;
    // Copy before releasing: other may refer into this string's own units.
    UTF16String copy(other, m_Label);
    Release();
    m_Text = copy.m_Text;
    m_Length = copy.m_Length;
    m_Owns = copy.m_Owns;
    copy.m_Text = nullptr;
    copy.m_Length = 0;
    copy.m_Owns = false;
}

void UTF16String::AssignScriptString(const char16_t* characters, int32_t length)
{
    Release();
    if (characters && length > 0)
    {
        m_Text = const_cast<char16_t*>(characters);
        m_Length = length;
    }
}

void UTF16String::CopyUnits(const char16_t* units, int32_t length)
{
    if (!units || length <= 0)
        return;
    char16_t* copy = static_cast<char16_t*>(LabeledMalloc(size_t(length) * 2, 16, m_Label, 0, __FILE__, __LINE__));
    if (!copy)
        return;
    std::memcpy(copy, units, size_t(length) * 2);
    m_Text = copy;
    m_Length = length;
    m_Owns = true;
}

void UTF16String::Release()
{
    if (m_Owns)
        LabeledFree(m_Text, m_Label);
    m_Text = nullptr;
    m_Length = 0;
    m_Owns = false;
}
