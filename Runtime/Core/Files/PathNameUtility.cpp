#include "Runtime/Core/Files/PathNameUtility.h"

#include <cstring>

#include "Kits/SystemShell/Foundation/FileOperations.h"
#include "Runtime/Core/Strings/StringUtilities.h"

// The platform kit joins paths by the same rule; one implementation keeps engine and shell
// paths identical.
std::string AppendPathName(std::string_view a, std::string_view b)
{
    return plat::AppendPath(a, b);
}

std::string AppendPathNameExtension(std::string_view path, std::string_view extension)
{
    std::string result(path);
    if (!extension.empty())
    {
        result.push_back('.');
        result.append(extension);
    }
    return result;
}

// Position of the extension's '.', or npos when the last component has none.
static size_t FindExtensionDot(std::string_view path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return dot;
    const size_t slash = path.rfind('/');
    if (slash != std::string_view::npos && slash > dot)
        return std::string_view::npos;
    return dot;
}

std::string GetPathNameExtension(std::string_view path)
{
    const size_t dot = FindExtensionDot(path);
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

std::string DeletePathNameExtension(std::string_view path)
{
    const size_t dot = FindExtensionDot(path);
    return std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

std::string GetLastPathNameComponent(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string DeleteLastPathNameComponent(std::string_view path)
{
    const size_t lastName = path.find_last_not_of('/');
    if (lastName == std::string_view::npos)
        return std::string();
    const size_t separator = path.rfind('/', lastName);
    if (separator == std::string_view::npos)
        return std::string();
    if (separator == 0)
        return std::string("/");
    const size_t parentEnd = path.find_last_not_of('/', separator - 1);
    if (parentEnd == std::string_view::npos)
        return std::string("/");
    return std::string(path.substr(0, parentEnd + 1));
}

std::string GetPathAfterFirstComponent(std::string_view path)
{
    const size_t slash = path.find('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(slash + 1));
}

std::string DeleteLeadingSlash(std::string_view path)
{
    if (path.size() > 1 && path[0] == '/' && path[1] != '/')
        return std::string(path.substr(1));
    return std::string(path);
}

void ConvertBackslashesToSlashes(char* path)
{
    if (!path)
        return;
    for (; *path; ++path)
    {
        if (*path == '\\')
            *path = '/';
    }
}

const char* SkipPattern(const char* text, const char* pattern, size_t patternLength, bool prefixOnly)
{
    const char* position;
    if (prefixOnly)
    {
        if (std::strncmp(text, pattern, patternLength) != 0)
            return text;
        position = text + patternLength;
    }
    else
    {
        const char* found = std::strstr(text, pattern);
        if (!found)
            return text;
        position = found + patternLength;
    }
    while (*position == '/')
        ++position;
    return position;
}

std::vector<std::string> SplitString(const char* text, size_t length, char separator)
{
    std::vector<std::string> pieces;
    SplitString(std::string_view(text, length), separator, pieces);
    return pieces;
}

std::string RebasePath(std::string_view path, std::string_view oldBase, std::string_view newBase)
{
    std::string from(path);
    std::string base(oldBase);
    std::string to(newBase);
    ConvertBackslashesToSlashes(from.data());
    ConvertBackslashesToSlashes(base.data());
    ConvertBackslashesToSlashes(to.data());
    const std::string_view rest = base.size() < from.size() ? std::string_view(from).substr(base.size()) : "";
    return AppendPathName(to, rest);
}
