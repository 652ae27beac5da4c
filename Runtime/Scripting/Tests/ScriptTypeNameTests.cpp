// Type names of the engine's script API through the managed reflection API: the engine assembly's
// qualified names resolve in their three forms and round-trip.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "ScriptAPI/Object.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/String.h"

TEST(ScriptTypeNames, EngineObjectResolvesByQualifiedVersionedAndBareName)
{
    const scriptrt::ClassInfo* object = QuellinEngine::Object::Class();
    for (const char* name :
         {"QuellinEngine.Object, QuellinEngine",
          "QuellinEngine.Object, QuellinEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null",
          "QuellinEngine.Object"})
    {
        SCOPED_TRACE(name);
        scriptrt::Ref<System::Type> type = System::Type::GetType(System::String::FromUTF8(name));
        ASSERT_TRUE(type);
        EXPECT_EQ(type->Info(), object);
    }
    scriptrt::Ref<System::Type> type(scriptrt::ClassGetTypeObject(object));
    const std::string qualified = type->get_AssemblyQualifiedName()->ToUTF8();
    EXPECT_EQ(qualified, "QuellinEngine.Object, QuellinEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    EXPECT_EQ(System::Type::GetType(System::String::FromUTF8(qualified))->Info(), object);
    // The right name in the wrong assembly is not found.
    EXPECT_FALSE(System::Type::GetType(System::String::FromUTF8("QuellinEngine.Object, mscorlib")));
}
