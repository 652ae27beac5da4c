#include "Runtime/Player/JoystickNames.h"

#include <cstring>
#include <new>

#include "Kits/SystemShell/Seam/ShellFunctions.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/Player/MonotonicSeconds.h"

namespace
{
JoystickNames* s_JoystickNames = nullptr;

void DestroyAtShutdown(void*)
{
    DestroyJoystickNames();
}

// Registered only in programs that use the record; the engine's shut-down runs it.
StaticInitCleanupRegistrar s_Registrar(nullptr, &DestroyAtShutdown, 0, nullptr);
} // namespace

int32_t JoystickNames::IndexOf(const char* name) const
{
    for (size_t i = 0; i < m_Registered.size(); ++i)
        if (std::strcmp(m_Registered[i].name.c_str(), name) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t JoystickNames::Find(const char* name)
{
    if (name == nullptr)
        return -1;
    const int32_t position = IndexOf(name);
    if (position < 0)
        return -1;
    RefreshIfDue();
    return static_cast<int32_t>(m_Connected.size()) + position;
}

int32_t JoystickNames::FindOrAdd(const char* name)
{
    if (name == nullptr)
        return -1;
    int32_t position = IndexOf(name);
    if (position < 0)
    {
        m_Registered.push_back(Registered{EngineString(name), 1});
        position = static_cast<int32_t>(m_Registered.size()) - 1;
    }
    RefreshIfDue();
    return static_cast<int32_t>(m_Connected.size()) + position;
}

void JoystickNames::SetFlag(const char* name, int32_t flag)
{
    if (name == nullptr)
        return;
    for (Registered& entry : m_Registered)
        if (std::strcmp(entry.name.c_str(), name) == 0)
            entry.flag = flag;
}

int32_t JoystickNames::GetFlag(const char* name) const
{
    if (name == nullptr)
        return 0;
    const int32_t position = IndexOf(name);
    return position < 0 ? 0 : m_Registered[static_cast<size_t>(position)].flag;
}

void JoystickNames::RefreshIfDue()
{
    const double now = GetMonotonicSeconds();
    if (now - m_LastRefreshTime > kRefreshInterval)
    {
        m_LastRefreshTime = now;
        Refresh();
    }
}

void JoystickNames::Refresh()
{
    const int32_t count = ShellGetJoystickCount();
    m_Connected.clear();
    for (int32_t i = 0; i < count; ++i)
    {
        char buffer[kNameBufferSize] = {};
        ShellGetJoystickName(i, buffer, kNameBufferSize);
        buffer[kNameBufferSize - 1] = '\0';
        m_Connected.emplace_back(buffer);
    }
}

JoystickNames& GetJoystickNames()
{
    if (s_JoystickNames == nullptr)
    {
        void* memory = LabeledNew(sizeof(JoystickNames), kMemInput,
                                  alignof(JoystickNames) < 16 ? 16 : alignof(JoystickNames), __FILE__, __LINE__);
        s_JoystickNames = new (memory) JoystickNames();
    }
    return *s_JoystickNames;
}

void DestroyJoystickNames()
{
    if (s_JoystickNames == nullptr)
        return;
    s_JoystickNames->~JoystickNames();
    LabeledDelete(s_JoystickNames, kMemInput);
    s_JoystickNames = nullptr;
}
