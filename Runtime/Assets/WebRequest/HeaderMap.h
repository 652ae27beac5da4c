#pragma once
// The header map of web requests: name to value, ordered by name with ASCII letters compared
// without case (a name that is a prefix of another sorts first), so names differing only in
// case are one header, spelled as first inserted.
//
//     HeaderMap headers;
//     ParseHeaders(headers, "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nset-cookie: b=2\r\n");
//     headers["Set-Cookie"] == "a=1,b=2";
//     FormatHeaders(headers) == "Set-Cookie: a=1,b=2\r\n";

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

struct HeaderNameLess
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

using HeaderMap = std::map<std::string, std::string, HeaderNameLess>;

// Absent: inserted. Present: replaced when `replace`, else joined as old + "," + new.
void SetHeader(HeaderMap& headers, std::string_view name, std::string_view value, bool replace);
// Adds the headers of a raw response-header block: lines "Name: value" ended by CR LF (or LF);
// lines without a colon (a status line) add nothing; an empty value replaces, others join.
void ParseHeaders(HeaderMap& headers, std::string_view text);
// "Name: value\r\n" per entry in map order; empty for an empty map.
std::string FormatHeaders(const HeaderMap& headers);
