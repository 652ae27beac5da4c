#pragma once
// Finds a registered member from its signature text, "System.DateTime::AddDays(System.Double)",
// as the class library's callers name them (".ctor" for constructors, "&" for by-reference).
#include <cstring>
#include <string>
#include <vector>

#include "scriptrt/Class.h"

namespace RtTest
{

inline std::string TypeName(const scriptrt::TypeInfo* t)
{
    std::string name = scriptrt::ClassGetFullName(t->klass);
    return t->byRef ? name + "&" : name;
}

inline const scriptrt::ClassInfo* ClassByFullName(const std::string& fullName)
{
    for (const scriptrt::ClassInfo* k : scriptrt::AllClasses())
        if (k->fullName && fullName == k->fullName)
            return k;
    return nullptr;
}

inline const scriptrt::MethodInfo* MethodBySignature(const std::string& text)
{
    const size_t colon = text.find("::");
    const size_t open = text.find('(', colon);
    if (colon == std::string::npos || open == std::string::npos || text.back() != ')')
        return nullptr;
    const scriptrt::ClassInfo* k = ClassByFullName(text.substr(0, colon));
    if (!k)
        return nullptr;
    const std::string name = text.substr(colon + 2, open - colon - 2);
    std::vector<std::string> params;
    const std::string list = text.substr(open + 1, text.size() - open - 2);
    for (size_t start = 0; start < list.size();)
    {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        params.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    for (const scriptrt::MethodInfo& m : k->methods)
    {
        if (name != m.name || m.ParamCount() != params.size())
            continue;
        bool same = true;
        for (uint32_t i = 0; i < params.size() && same; ++i)
            same = TypeName(m.parameters[i]) == params[i];
        if (same)
            return &m;
    }
    return nullptr;
}

} // namespace RtTest
