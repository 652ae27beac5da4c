// The build's list of native classes.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Bindings/RegisterEngineClasses.h"

TEST(RegisterEngineClasses, ListedClassesAreRegisteredUnderTheirNamesAndMissingOnesAreListed)
{
    // The test environment ran RegisterEngineClasses as the start-up does.
    size_t count = 0;
    const EngineClassRegistration* classes = GetEngineClassRegistrations(&count);
    std::set<std::string> names;
    std::string missing;
    size_t present = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const EngineClassRegistration& entry = classes[i];
        SCOPED_TRACE(entry.className);
        EXPECT_TRUE(names.insert(entry.className).second) << "listed twice";
        const RTTI* type = TypeManager::Get().ClassNameToRTTI(entry.className, false);
        if (entry.registerClass != nullptr)
        {
            ++present;
            ASSERT_NE(type, nullptr);
            EXPECT_STREQ(type->className, entry.className);
        }
        else if (type == nullptr)
        {
            missing += std::string(missing.empty() ? "" : ", ") + entry.className;
        }
        else
        {
            ADD_FAILURE() << "registered elsewhere but listed without its registration";
        }
    }
    // The built-in type names come with the list.
    EXPECT_NE(TypeManager::Get().ClassNameToRTTI("Collision2D", false), nullptr);
    EXPECT_NE(TypeManager::Get().ClassNameToRTTI("Vector3f", false), nullptr);
    std::printf("Engine classes in this build: %zu of %zu; not yet: %s\n", present, count, missing.c_str());
}
