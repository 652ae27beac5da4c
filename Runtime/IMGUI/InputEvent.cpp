#include "Runtime/IMGUI/InputEvent.h"

void IntKeyedNameList::Set(const std::string& name, int32_t controlID, int32_t windowID)
{
    for (auto it = m_Names.begin(); it != m_Names.end(); ++it)
        if (it->second.controlID == controlID)
        {
            m_Names.erase(it);
            break;
        }
    m_Names[name] = Entry{controlID, windowID};
}

std::string IntKeyedNameList::GetName(int32_t controlID) const
{
    for (const auto& [name, entry] : m_Names)
        if (entry.controlID == controlID)
            return name;
    return std::string();
}

const IntKeyedNameList::Entry* IntKeyedNameList::Find(const std::string& name) const
{
    auto it = m_Names.find(name);
    return it != m_Names.end() ? &it->second : nullptr;
}
