#pragma once
// Property lists: reading (XML or binary) and writing (XML or binary) between bytes and
// plat::Value, through libplist. Signed 64-bit integers are kept; reals come back with type
// code 'd'; XML keeps dates to the second.
//
//     plat::Value preferences;
//     std::string error;
//     if (!plat::PropertyList::read(bytes, preferences, &error))
//         plat::Log(plat::LogLevel::Error, "'%s' is not a property list: %s", path, error.c_str());
//
//     std::string xml;
//     plat::PropertyList::writeXml(preferences, xml, &error);
//
// Outside data is checked before libplist sees it, because libplist recurses once per level
// and trusts sizes: the XML must be a well-nested tree of elements no deeper than
// kMaximumDepth levels of objects, closed to the end (a truncated file is refused); a binary
// list must have every offset, count and reference inside the data, no cycles, no more than
// kMaximumDepth levels and at most kMaximumObjects objects once shared references are
// counted once per use. A refused or unreadable input gives false, a null value and the
// reason; never a crash.

#include "Kits/SystemShell/Foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat
{
class PropertyList
{
public:
    enum class Format
    {
        Xml,
        Binary,
    };

    // Levels of nested objects (a scalar is one level, an array of scalars two).
    static constexpr int kMaximumDepth = 512;
    static constexpr uint64_t kMaximumObjects = 1000000;
    static constexpr size_t kMaximumSize = 256u << 20;

    // Binary when the bytes start with "bplist00", XML otherwise.
    static bool read(std::string_view bytes, Value& out, std::string* error, Format* outFormat = nullptr);
    // `outMissing` (optional) tells a missing file apart from an unreadable one.
    static bool readFile(const std::string& path, Value& out, std::string* error, bool* outMissing = nullptr);

    // Values holding a null anywhere, nested deeper than kMaximumDepth, or with a date the
    // format cannot hold (outside 1933-2069) are refused with a reason.
    static bool writeXml(const Value& value, std::string& out, std::string* error);
    static bool writeBinary(const Value& value, std::string& out, std::string* error);
};
} // namespace plat
