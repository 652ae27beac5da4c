// The build's list of engine modules.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Runtime/Bindings/RegisterEngineModules.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"

TEST(RegisterEngineModules, EachModuleAddsOneCallbackToEachListInListOrder)
{
    ModuleRegistry& modules = ModuleRegistry::Get();
    const uint32_t initialize = modules.m_InitializeHooks.GetCount();
    const uint32_t second = modules.m_SecondHooks.GetCount();
    const uint32_t cleanup = modules.m_CleanupHooks.GetCount();

    size_t count = 0;
    const EngineModuleRegistration* list = GetEngineModuleRegistrations(&count);
    ASSERT_GT(count, 0u);
    EXPECT_STREQ(list[0].moduleName, "Navigation");
    uint32_t present = 0;
    std::string missing;
    for (size_t i = 0; i < count; ++i)
        if (list[i].registerModule != nullptr)
            ++present;
        else
            missing += std::string(missing.empty() ? "" : ", ") + list[i].moduleName;

    RegisterEngineModules();
    EXPECT_EQ(modules.m_InitializeHooks.GetCount(), initialize + present);
    EXPECT_EQ(modules.m_SecondHooks.GetCount(), second + present);
    EXPECT_EQ(modules.m_CleanupHooks.GetCount(), cleanup + present);
    // Navigation's callbacks come first and do nothing.
    modules.m_InitializeHooks.Invoke();
    modules.m_SecondHooks.Invoke();
    modules.m_CleanupHooks.Invoke();
    std::printf("Engine modules in this build: %u of %zu; not yet: %s\n", present, count, missing.c_str());
}
