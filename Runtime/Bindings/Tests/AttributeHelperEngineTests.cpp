// Required components as the engine's attribute helper reports them to the native side.
#include <gtest/gtest.h>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "ScriptAPI/AttributeHelperEngine.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/RequiredComponentAttribute.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace RequireTests
{
class OneRequirement : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(OneRequirement, QuellinEngine::CodeBehaviour);
};
class TwoRequirements : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TwoRequirements, QuellinEngine::CodeBehaviour);
};
// Two attributes of one type each.
class TwoSingleRequirements : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TwoSingleRequirements, QuellinEngine::CodeBehaviour);
};
// Written against the attribute's earlier name.
class EarlierName : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(EarlierName, QuellinEngine::CodeBehaviour);
};
// Below OneRequirement, with one of its own.
class Derived : public OneRequirement
{
    SCRIPT_CLASS(Derived, OneRequirement);
};
} // namespace RequireTests

SCRIPT_REFLECT(RequireTests::OneRequirement, "RequireTests",
               SCRIPT_ATTR(QuellinEngine::RequiredComponentAttribute, scriptrt::typeof<QuellinEngine::Transform>()));
SCRIPT_REFLECT(RequireTests::TwoRequirements, "RequireTests",
               SCRIPT_ATTR(QuellinEngine::RequiredComponentAttribute, scriptrt::typeof<QuellinEngine::Transform>()),
               SCRIPT_ATTR(QuellinEngine::RequiredComponentAttribute, scriptrt::typeof<QuellinEngine::Component>(),
                           scriptrt::typeof<QuellinEngine::Behaviour>()));
SCRIPT_REFLECT(RequireTests::TwoSingleRequirements, "RequireTests",
               SCRIPT_ATTR(QuellinEngine::RequiredComponentAttribute, scriptrt::typeof<QuellinEngine::Transform>()),
               SCRIPT_ATTR(QuellinEngine::RequiredComponentAttribute, scriptrt::typeof<QuellinEngine::Behaviour>()));
SCRIPT_REFLECT(RequireTests::EarlierName, "RequireTests",
               SCRIPT_ATTR(QuellinEngine::RequireComponent, scriptrt::typeof<QuellinEngine::Transform>(),
                           scriptrt::typeof<QuellinEngine::Behaviour>()));
SCRIPT_REFLECT(RequireTests::Derived, "RequireTests",
               SCRIPT_ATTR(QuellinEngine::RequiredComponentAttribute, scriptrt::typeof<QuellinEngine::Behaviour>()));

namespace
{
using QuellinEngine::AttributeHelperEngine;

std::vector<const scriptrt::ClassInfo*> Classes(
    const scriptrt::Ref<scriptrt::Array<scriptrt::Ref<System::Type>>>& types)
{
    std::vector<const scriptrt::ClassInfo*> out;
    if (types.object())
        for (const auto& type : *types)
            out.push_back(type.object() ? type->Info() : nullptr);
    return out;
}

TEST(AttributeHelperEngine, RequiredComponents)
{
    using V = std::vector<const scriptrt::ClassInfo*>;
    EXPECT_EQ((V{QuellinEngine::Transform::Class(), nullptr, nullptr}),
              Classes(AttributeHelperEngine::GetRequiredComponents(
                  QuellinEngine::TypeObjectOf<RequireTests::OneRequirement>())));
    EXPECT_EQ(
        (V{QuellinEngine::Transform::Class(), QuellinEngine::Component::Class(), QuellinEngine::Behaviour::Class()}),
        Classes(AttributeHelperEngine::GetRequiredComponents(
            QuellinEngine::TypeObjectOf<RequireTests::TwoRequirements>())));
    // Two attributes: their types in order, no empty slots.
    EXPECT_EQ((V{QuellinEngine::Transform::Class(), QuellinEngine::Behaviour::Class()}),
              Classes(AttributeHelperEngine::GetRequiredComponents(
                  QuellinEngine::TypeObjectOf<RequireTests::TwoSingleRequirements>())));
    EXPECT_EQ((V{QuellinEngine::Transform::Class(), QuellinEngine::Behaviour::Class(), nullptr}),
              Classes(AttributeHelperEngine::GetRequiredComponents(
                  QuellinEngine::TypeObjectOf<RequireTests::EarlierName>())));
    // The class's own first, then its base's; no nulls.
    EXPECT_EQ(
        (V{QuellinEngine::Behaviour::Class(), QuellinEngine::Transform::Class()}),
        Classes(AttributeHelperEngine::GetRequiredComponents(QuellinEngine::TypeObjectOf<RequireTests::Derived>())));
    EXPECT_EQ(nullptr,
              AttributeHelperEngine::GetRequiredComponents(QuellinEngine::TypeObjectOf<QuellinEngine::CodeBehaviour>())
                  .object());
}

TEST(RequiredComponentAttribute, IsKnownToScriptsByItsName)
{
    const scriptrt::ClassInfo* info = QuellinEngine::RequiredComponentAttribute::Class();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->fullName, "QuellinEngine.RequiredComponentAttribute");
}
} // namespace
