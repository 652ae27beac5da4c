// The build's list of engine modules.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Bindings/RegisterEngineModules.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"

namespace
{
std::vector<CallbackArrayBase::GenericFunction> Functions(const CallbackArrayBase& list, uint32_t from)
{
    std::vector<CallbackArrayBase::GenericFunction> result;
    for (uint32_t i = from; i < list.GetCount(); ++i)
        result.push_back(list.GetEntry(i).function);
    return result;
}
} // namespace

TEST(RegisterEngineModules, EachModuleAddsBothHooksAndTheListsKeepModuleOrder)
{
    ModuleRegistry& modules = ModuleRegistry::Get();
    const ModuleRegistry saved = modules;

    size_t count = 0;
    const EngineModuleRegistration* list = GetEngineModuleRegistrations(&count);
    ASSERT_EQ(count, 17u);
    EXPECT_STREQ(list[0].moduleName, "Navigation");
    EXPECT_STREQ(list[16].moduleName, "WebRequest");

    // Each present module on its own: exactly one hook in each list.
    std::vector<CallbackArrayBase::GenericFunction> expectedInit, expectedCleanup;
    uint32_t present = 0;
    std::string missing;
    for (size_t i = 0; i < count; ++i)
    {
        if (list[i].registerModule == nullptr)
        {
            missing += std::string(missing.empty() ? "" : ", ") + list[i].moduleName;
            continue;
        }
        ++present;
        ResetModuleRegistry(modules);
        list[i].registerModule();
        ASSERT_EQ(modules.m_InitializeHooks.GetCount(), 1u) << list[i].moduleName;
        ASSERT_EQ(modules.m_CleanupHooks.GetCount(), 1u) << list[i].moduleName;
        EXPECT_EQ(modules.m_AfterStaticInitHooks.GetCount(), 0u) << list[i].moduleName;
        expectedInit.push_back(modules.m_InitializeHooks.GetEntry(0).function);
        expectedCleanup.push_back(modules.m_CleanupHooks.GetEntry(0).function);
    }

    // Through the registry, twice: the modules register once, in list order, in both lists.
    ResetModuleRegistry(modules);
    SetRegisterModulesFunction(&RegisterEngineModules);
    RegisterModulesAndStaticInit(modules);
    RegisterModulesAndStaticInit(modules);
    SetRegisterModulesFunction(nullptr);
    EXPECT_EQ(Functions(modules.m_InitializeHooks, 0), expectedInit);
    EXPECT_EQ(Functions(modules.m_CleanupHooks, 0), expectedCleanup);

    modules = saved;
    std::printf("Engine modules in this build: %u of %zu; not yet: %s\n", present, count, missing.c_str());
}
