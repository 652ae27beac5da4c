#include "Tools/SerializedFileWriter/StoredBytes.h"

#include <cstring>

StoredBytes& StoredBytes::Raw(const void* value, size_t size)
{
    uint8_t raw[8];
    std::memcpy(raw, value, size);
    for (size_t i = 0; i < size; ++i)
        bytes.push_back(m_BigEndian ? raw[size - 1 - i] : raw[i]);
    return *this;
}

StoredBytes& StoredBytes::Align()
{
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return *this;
}

StoredBytes& StoredBytes::Str(const std::string& text)
{
    I32(static_cast<int32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return Align();
}
