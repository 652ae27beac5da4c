// Classes and members by signature text (see MemberLookup.h).
#include "scriptrt/MemberLookup.h"

#include <cstring>
#include <string>
#include <vector>

#include "scriptrt/Reflection.h"

namespace scriptrt
{

namespace
{

// Splits "A,B<C,D>,E[,]" at the commas outside brackets; "" gives no parts.
std::vector<std::string_view> SplitTopLevel(std::string_view text)
{
    std::vector<std::string_view> parts;
    if (text.empty())
        return parts;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
    {
        if (i == text.size() || (text[i] == ',' && depth == 0))
        {
            std::string_view part = text.substr(start, i - start);
            while (!part.empty() && part.front() == ' ')
                part.remove_prefix(1);
            while (!part.empty() && part.back() == ' ')
                part.remove_suffix(1);
            parts.push_back(part);
            start = i + 1;
        }
        else if (text[i] == '<' || text[i] == '[')
            ++depth;
        else if (text[i] == '>' || text[i] == ']')
            --depth;
    }
    return parts;
}

bool ClassMatches(const ClassInfo* k, std::string_view text, const ClassInfo* owner)
{
    if (!k || text.empty())
        return false;
    if (text.size() >= 2 && text[0] == '!' && text[1] != '!')
    {
        // A generic argument of the declaring class: the owner is a closed type.
        std::string_view digits = text.substr(1);
        uint32_t index = 0;
        for (char c : digits)
        {
            if (c < '0' || c > '9')
                return false;
            index = index * 10 + uint32_t(c - '0');
        }
        return owner && owner->inflated && index < owner->genericArguments.count && owner->genericArguments[index] == k;
    }
    if (text.back() == ']')
    {
        size_t open = text.rfind('[');
        if (open == std::string_view::npos)
            return false;
        std::string_view commas = text.substr(open + 1, text.size() - open - 2);
        if (commas.find_first_not_of(',') != std::string_view::npos)
            return false;
        return k->IsArray() && k->rank == commas.size() + 1 &&
               ClassMatches(k->elementClass, text.substr(0, open), owner);
    }
    if (text.back() == '>')
    {
        size_t open = text.find('<');
        if (open == std::string_view::npos || !k->inflated || !k->genericDefinitionClass)
            return false;
        if (ClassGetFullName(k->genericDefinitionClass) != text.substr(0, open))
            return false;
        std::vector<std::string_view> args = SplitTopLevel(text.substr(open + 1, text.size() - open - 2));
        if (args.size() != k->genericArguments.count)
            return false;
        for (uint32_t i = 0; i < k->genericArguments.count; ++i)
            if (!ClassMatches(k->genericArguments[i], args[i], owner))
                return false;
        return true;
    }
    if (k->inflated)
        return false;
    return ClassGetFullName(k) == text;
}

bool ParametersMatch(const MethodInfo& m, const std::vector<std::string_view>& types, const ClassInfo* owner)
{
    if (m.genericDefinition || m.parameters.count != types.size())
        return false;
    for (uint32_t i = 0; i < m.parameters.count; ++i)
        if (!TypeMatchesSignatureName(m.parameters[i], types[i], owner))
            return false;
    return true;
}

// The class itself, or each closed type of a generic definition, until `visit` answers.
template<class Visit>
auto ForEachConcrete(const ClassInfo* klass, Visit visit) -> decltype(visit(klass))
{
    if (!klass)
        return nullptr;
    if (!klass->genericDefinition)
        return visit(klass);
    for (const ClassInfo* k : AllClasses())
        if (k && k->inflated && k->genericDefinitionClass == klass)
            if (auto found = visit(k))
                return found;
    return nullptr;
}

// Script classes declare their managed constructors as methods "ctor"; the core library's classes
// register theirs under the managed name ".ctor". Both are constructors.
bool IsConstructorName(const char* name)
{
    return std::strcmp(name, "ctor") == 0 || std::strcmp(name, ".ctor") == 0;
}

// A class has C#'s implicit parameterless constructor when it declares none and can be made.
bool HasImplicitConstructor(const ClassInfo* k)
{
    if (!k->rawConstruct || k->IsInterface() || (k->flags & kTypeAbstract))
        return false;
    for (const MethodInfo& m : k->methods)
        if (IsConstructorName(m.name))
            return false;
    return true;
}

} // namespace

const ClassInfo* ClassFromSignatureName(std::string_view name)
{
    if (name.empty() || name.find_first_of("<>[]&!, ") != std::string_view::npos)
        return nullptr;
    const ClassInfo* k = ClassFromTypeName(name.data(), name.size());
    if (k && k->inflated)
        k = k->genericDefinitionClass;
    return k;
}

bool TypeMatchesSignatureName(const TypeInfo* type, std::string_view text, const ClassInfo* owner)
{
    if (!type || text.empty())
        return false;
    const bool byRef = text.back() == '&';
    if (byRef != type->byRef)
        return false;
    if (byRef)
        text.remove_suffix(1);
    return ClassMatches(type->klass, text, owner);
}

const MethodInfo* FindMethodBySignature(const ClassInfo* klass, std::string_view name, std::string_view parameters)
{
    const bool constructor = name == ".ctor";
    const std::string wanted(name);
    const std::vector<std::string_view> types = SplitTopLevel(parameters);
    return ForEachConcrete(klass, [&](const ClassInfo* owner) -> const MethodInfo* {
        // Constructors are not inherited; other methods are found through the bases.
        for (const ClassInfo* k = owner; k; k = constructor ? nullptr : k->parent)
            for (const MethodInfo& m : k->methods)
                if ((constructor ? IsConstructorName(m.name) : wanted == m.name) &&
                    ParametersMatch(m, types, k->inflated ? k : owner))
                    return &m;
        return nullptr;
    });
}

const MethodInfo* FindGenericMethodDefinition(const ClassInfo* klass, std::string_view name)
{
    return ForEachConcrete(klass, [&](const ClassInfo* owner) -> const MethodInfo* {
        for (const ClassInfo* k = owner; k; k = k->parent)
            for (const MethodInfo& m : k->methods)
                if (m.genericDefinition && name == m.name)
                    return &m;
        return nullptr;
    });
}

const FieldInfo* FindFieldBySignature(const ClassInfo* klass, std::string_view name)
{
    const std::string wanted(name);
    return ForEachConcrete(
        klass, [&](const ClassInfo* k) -> const FieldInfo* { return ClassGetFieldFromName(k, wanted.c_str()); });
}

bool ResolveMemberSignature(std::string_view text)
{
    const size_t colons = text.find("::");
    const ClassInfo* klass = ClassFromSignatureName(text.substr(0, colons));
    if (!klass)
        return false;
    if (colons == std::string_view::npos)
        return true;
    std::string_view member = text.substr(colons + 2);
    const size_t open = member.find('(');
    if (open == std::string_view::npos)
    {
        const size_t tick = member.find('`');
        if (tick != std::string_view::npos)
            return FindGenericMethodDefinition(klass, member.substr(0, tick)) != nullptr;
        return FindFieldBySignature(klass, member) != nullptr;
    }
    if (member.back() != ')')
        return false;
    std::string_view name = member.substr(0, open);
    std::string_view parameters = member.substr(open + 1, member.size() - open - 2);
    if (FindMethodBySignature(klass, name, parameters))
        return true;
    return name == ".ctor" && parameters.empty() &&
           ForEachConcrete(klass, [](const ClassInfo* k) { return HasImplicitConstructor(k) ? k : nullptr; });
}

} // namespace scriptrt
