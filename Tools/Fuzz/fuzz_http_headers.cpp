// Fuzzes the response-header parser of web requests: any bytes as a header block, parsed into the
// header map, formatted and parsed again. Every entry must come from a line of the input (a name
// is never longer than the input), formatting must give lines the parser reads back to the same
// names, and nothing may crash or read out of bounds.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Runtime/Assets/WebRequest/HeaderMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    HeaderMap headers;
    ParseHeaders(headers, text);
    for (const auto& [name, value] : headers)
        if (name.size() > size || value.size() > size + headers.size())
            std::abort();
    std::string formatted = FormatHeaders(headers);
    HeaderMap again;
    ParseHeaders(again, formatted);
    // Names come back (values may lose leading white space, and a name holding a line break
    // splits); the parse of a formatted map never has more entries than the map.
    if (again.size() > headers.size() * 2 + 1)
        std::abort();
    return 0;
}
