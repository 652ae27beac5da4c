#pragma once
// Property lists: reading (XML or binary) and writing (XML or binary) between bytes and
// plat::Value, in the forms other property-list readers and writers use ("bplist00" and the
// XML form with its DOCTYPE). The kit reads and writes both forms itself, so no value is
// narrowed on the way:
//   integers  -2^63 ... 2^64 - 1. Those above 2^63 - 1 come back unsigned (type code 'Q') and
//             are written back as such (binary: the 16-byte form with a zero high half).
//   reals     come back with type code 'd', bit for bit in binary; XML writes the shortest
//             text that reads back to the same double ("-0" keeps its sign; "nan",
//             "+infinity", "-infinity").
//   dates     seconds since 2001-01-01 00:00:00 UTC as a double. Binary holds every double:
//             any date, to the full precision, infinities and NaN included. XML holds whole
//             seconds from 0001-01-01T00:00:00Z to 9999-12-31T23:59:59Z (four-digit years of
//             ISO 8601 text): a fraction is dropped (the time rounds down) and a date outside
//             is refused by writeXml. Reading XML also takes a fraction ("...:05.25Z").
//   strings   any UTF-8 text in binary (astral characters as UTF-16 pairs). XML 1.0 cannot
//             carry U+0000-U+0008, U+000B, U+000C, U+000E-U+001F, U+FFFE or U+FFFF, not even as
//             references: writeXml refuses such text with a reason naming the character (a
//             binary list holds it). A carriage return is written as "&#13;" so XML readers
//             do not turn it into a line feed.
//
//     plat::Value preferences;
//     std::string error;
//     if (!plat::PropertyList::read(bytes, preferences, &error))
//         plat::Log(plat::LogLevel::Error, "'%s' is not a property list: %s", path, error.c_str());
//
//     std::string xml;
//     plat::PropertyList::writeXml(preferences, xml, &error);
//
// Outside data is checked before it is parsed, because the parsers recurse once per level:
// the XML must be a well-nested tree of elements no deeper than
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

    // Values holding a null anywhere, nested deeper than kMaximumDepth, or (XML only) a date or
    // text the form cannot hold (above) are refused with a reason; `out` is then empty.
    static bool writeXml(const Value& value, std::string& out, std::string* error);
    static bool writeBinary(const Value& value, std::string& out, std::string* error);
};
} // namespace plat
