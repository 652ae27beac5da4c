// The property-list reader on arbitrary bytes (XML and binary): it must refuse or read, never
// crash, hang or allocate without bound; whatever it reads must write back as XML and read
// again to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Kits/SystemShell/Foundation/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    plat::Value value;
    std::string error;
    if (!plat::PropertyList::read(bytes, value, &error))
    {
        if (!value.isNull() || error.empty())
            std::abort();
        return 0;
    }
    std::string xml;
    if (!plat::PropertyList::writeXml(value, xml, &error))
        return 0; // e.g. a date the writer cannot hold
    plat::Value again;
    if (!plat::PropertyList::read(xml, again, &error))
        std::abort();
    // XML keeps dates to the second and reals as text: compare the second writing.
    std::string xmlAgain;
    if (!plat::PropertyList::writeXml(again, xmlAgain, &error) || xmlAgain != xml)
        std::abort();
    return 0;
}
