#pragma once
// UTF16String: UTF-16 text with its length in code units. It owns its units (allocated
// with its memory label) or refers, without owning, to a script string's characters.
//
//     UTF16String title("Fleet \xE2\x9A\x93");          // from UTF-8, kMemUTF16String "UTF16String"
//     UTF16String copy(title, kMemUtility);             // owning copy on another label
//     copy.AssignScriptString(chars, length);           // refers to the script string's units
//     for (int32_t i = 0; i < title.GetLength(); ++i) use(title.GetText()[i]);
//
// The units are not terminated. Text that is not valid UTF-8 gives an empty string.

#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"

class UTF16String
{
public:
    explicit UTF16String(MemLabelIdentifier label = kMemUTF16String);
    // Converts UTF-8 (Utilities/UnicodeConversion.h); null or empty text gives an empty string.
    explicit UTF16String(const char* utf8, MemLabelIdentifier label = kMemUTF16String);
    // An owning copy of other's units on `label`, or empty.
    UTF16String(const UTF16String& other, MemLabelIdentifier label = kMemUTF16String);
    ~UTF16String();

    // Replaces the text with an owning copy of other's units, keeping this string's label.
    void Assign(const UTF16String& other);
    UTF16String& operator=(const UTF16String& other)
    {
        Assign(other);
        return *this;
    }

    // Refers, without copying or owning, to a script string's characters (as the script
    // runtime hands them out: scriptrt_string_chars / scriptrt_string_length); null or
    // empty gives an empty string. The script string must outlive this use of it.
    void AssignScriptString(const char16_t* characters, int32_t length);

    const char16_t* GetText() const { return m_Text; }
    int32_t GetLength() const { return m_Length; }
    bool IsOwning() const { return m_Owns; }
    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }

private:
    void CopyUnits(const char16_t* units, int32_t length);
    void Release();

    char16_t* m_Text;
    int32_t m_Length;
    bool m_Owns;
    MemLabelIdentifier m_Label;
};
