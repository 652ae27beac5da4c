#pragma once
// Text operations on '/'-separated paths (UTF-8). Nothing here touches the disk, and nothing
// interprets drive letters or backslashes except ConvertBackslashesToSlashes.
//
//     AppendPathName("Data", "level0")              -> "Data/level0"
//     DeleteLastPathNameComponent("a/b/c")          -> "a/b"
//     GetPathNameExtension("a/b.tar.gz")            -> "gz"
//     RebasePath("/old/x/y", "/old", "/new")        -> "/new/x/y"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Exactly one '/' between the parts; a when b is empty, b when a is empty.
std::string AppendPathName(std::string_view a, std::string_view b);
// path + "." + extension; path when the extension is empty.
std::string AppendPathNameExtension(std::string_view path, std::string_view extension);
// The text after the last '.' that follows the last '/'; empty when there is none.
std::string GetPathNameExtension(std::string_view path);
// Drops the extension (from the last '.' after the last '/').
std::string DeletePathNameExtension(std::string_view path);
// The text after the last '/'; the whole path when it has none.
std::string GetLastPathNameComponent(std::string_view path);
// 'a/b/c' -> 'a/b', 'a/b/' -> 'a', '/a' -> '/', 'a' -> '', 'a//b' -> 'a'.
std::string DeleteLastPathNameComponent(std::string_view path);
// The text after the first '/'; empty when there is none.
std::string GetPathAfterFirstComponent(std::string_view path);
// Drops one leading '/' unless the path is "/" or starts with "//".
std::string DeleteLeadingSlash(std::string_view path);
// In place.
void ConvertBackslashesToSlashes(char* path);
// patternLength is the pattern's length. Without prefixOnly: the position after the
// pattern's first occurrence (text itself when it does not occur); with prefixOnly: after
// the pattern only when text starts with it. Then any '/' at that position are skipped.
const char* SkipPattern(const char* text, const char* pattern, size_t patternLength, bool prefixOnly);
// The non-empty pieces between separators, in order.
std::vector<std::string> SplitString(const char* text, size_t length, char separator);
// The path with its first (old base length) characters replaced by the new base; a path
// shorter than the old base keeps nothing of itself.
std::string RebasePath(std::string_view path, std::string_view oldBase, std::string_view newBase);
