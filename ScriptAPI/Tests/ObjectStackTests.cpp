// QuellinEngine.Helpers.ObjectStack: the engine's name for the class library's object stack, made
// only empty, found by its managed name and working as the stack it derives from.
#include <gtest/gtest.h>

#include "ScriptAPI/Helpers/ObjectStack.h"
#include "scriptrt/Box.h"
#include "scriptrt/Exception.h"
#include "scriptrt/MemberLookup.h"
#include "scriptrt/Reflection.h"

namespace
{

using QuellinEngine::Helpers::ObjectStack;

TEST(ObjectStack, IsTheObjectStackUnderTheEngineName)
{
    const scriptrt::ClassInfo* k = ObjectStack::Class();
    EXPECT_EQ(k->parent, System::Collections::Stack::Class());
    EXPECT_EQ(scriptrt::ClassFromTypeName("QuellinEngine.Helpers.ObjectStack", 33), k);
    EXPECT_NE(scriptrt::FindMethodBySignature(k, "Push", "System.Object"), nullptr);
    EXPECT_EQ(scriptrt::FindMethodBySignature(k, ".ctor", "System.Int32"), nullptr); // only the empty one

    auto s = ObjectStack::New();
    s->Push(scriptrt::Box(1));
    s->Push(scriptrt::Box(2));
    EXPECT_EQ(scriptrt::Unbox<int32_t>(s->Pop()), 2);
    EXPECT_EQ(scriptrt::Unbox<int32_t>(s->Peek()), 1);
    s->Clear();
    EXPECT_THROW(s->Pop(), scriptrt::Thrown<System::InvalidOperationException>);
}

} // namespace
