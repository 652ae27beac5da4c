// The module registry's one-time registration and the order of its hooks.
#include "Runtime/Core/Callbacks/ModuleRegistry.h"

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"

namespace
{
std::string g_Trace;
int g_StaticInitRuns = 0;
ModuleRegistry* g_Target = nullptr;

void StaticInit(void*)
{
    ++g_StaticInitRuns;
    g_Trace += "static;";
}

void InitA()
{
    g_Trace += "initA;";
}
void InitB()
{
    g_Trace += "initB;";
}
void CleanA()
{
    g_Trace += "cleanA;";
}
void CleanB()
{
    g_Trace += "cleanB;";
}
void AfterStatic(ModuleRegistry& registry)
{
    g_Trace += registry.m_InitializeHooks.GetCount() == 2 ? "after(2);" : "after(?);";
}
void AfterStaticWithData(void* data, ModuleRegistry& registry)
{
    g_Trace += std::string(static_cast<const char*>(data)) + (&registry == g_Target ? "(same);" : "(other);");
}

void RegisterTwoModules()
{
    g_Trace += "register;";
    g_Target->m_InitializeHooks.Register(&InitA);
    g_Target->m_CleanupHooks.Register(&CleanA);
    g_Target->m_InitializeHooks.Register(&InitB);
    g_Target->m_CleanupHooks.Register(&CleanB);
}

class ModuleRegistryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Trace.clear();
        g_StaticInitRuns = 0;
        g_Target = &registry;
        SetRegisterModulesFunction(&RegisterTwoModules);
    }
    void TearDown() override
    {
        SetRegisterModulesFunction(nullptr);
        g_Target = nullptr;
    }

    ModuleRegistry registry;
};
} // namespace

TEST_F(ModuleRegistryTest, RegistersModulesRunsStaticInitAndAfterHooksOnce)
{
    EXPECT_FALSE(registry.m_Registered);
    StaticInitCleanupRegistry::Register(&StaticInit, nullptr, 0, nullptr);
    registry.m_AfterStaticInitHooks.Register(&AfterStatic);
    static char label[] = "withData";
    registry.m_AfterStaticInitHooks.Register(&AfterStaticWithData, label);

    RegisterModulesAndStaticInit(registry);
    RegisterModulesAndStaticInit(registry);

    EXPECT_TRUE(registry.m_Registered);
    EXPECT_EQ(g_StaticInitRuns, 1);
    EXPECT_EQ(g_Trace, "register;static;after(2);withData(same);");
    EXPECT_EQ(registry.m_InitializeHooks.GetCount(), 2u);
    EXPECT_EQ(registry.m_CleanupHooks.GetCount(), 2u);
}

TEST_F(ModuleRegistryTest, CleanupRunsInRegistrationOrderNotReversed)
{
    RegisterModulesAndStaticInit(registry);
    g_Trace.clear();
    registry.m_InitializeHooks.Invoke();
    RegisterModulesAndStaticInit(registry);
    registry.m_CleanupHooks.Invoke();
    EXPECT_EQ(g_Trace, "initA;initB;cleanA;cleanB;");
}

TEST_F(ModuleRegistryTest, ResetAllowsAnotherRegistration)
{
    RegisterModulesAndStaticInit(registry);
    ResetModuleRegistry(registry);
    EXPECT_FALSE(registry.m_Registered);
    EXPECT_EQ(registry.m_InitializeHooks.GetCount(), 0u);
    RegisterModulesAndStaticInit(registry);
    EXPECT_EQ(registry.m_InitializeHooks.GetCount(), 2u);
    EXPECT_EQ(g_Trace, "register;register;");
}

TEST_F(ModuleRegistryTest, WithoutARegistrationFunctionNothingIsRegistered)
{
    SetRegisterModulesFunction(nullptr);
    RegisterModulesAndStaticInit(registry);
    EXPECT_TRUE(registry.m_Registered);
    EXPECT_EQ(registry.m_InitializeHooks.GetCount(), 0u);
}
