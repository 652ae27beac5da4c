// Required components as the engine's attribute helper reports them to the native side.
#include <gtest/gtest.h>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "ScriptAPI/AttributeHelperEngine.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/RequireComponent.h"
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
// Below OneRequirement, with one of its own.
class Derived : public OneRequirement
{
    SCRIPT_CLASS(Derived, OneRequirement);
};
} // namespace RequireTests

SCRIPT_REFLECT(RequireTests::OneRequirement, "RequireTests",
               SCRIPT_ATTR(QuellinEngine::RequireComponent, scriptrt::typeof<QuellinEngine::Transform>()));
SCRIPT_REFLECT(RequireTests::TwoRequirements, "RequireTests",
               SCRIPT_ATTR(QuellinEngine::RequireComponent, scriptrt::typeof<QuellinEngine::Transform>()),
               SCRIPT_ATTR(QuellinEngine::RequireComponent, scriptrt::typeof<QuellinEngine::Component>(),
                           scriptrt::typeof<QuellinEngine::Behaviour>()));
SCRIPT_REFLECT(RequireTests::Derived, "RequireTests",
               SCRIPT_ATTR(QuellinEngine::RequireComponent, scriptrt::typeof<QuellinEngine::Behaviour>()));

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
    // The class's own first, then its base's; no nulls.
    EXPECT_EQ(
        (V{QuellinEngine::Behaviour::Class(), QuellinEngine::Transform::Class()}),
        Classes(AttributeHelperEngine::GetRequiredComponents(QuellinEngine::TypeObjectOf<RequireTests::Derived>())));
    EXPECT_EQ(nullptr,
              AttributeHelperEngine::GetRequiredComponents(QuellinEngine::TypeObjectOf<QuellinEngine::CodeBehaviour>())
                  .object());
}
} // namespace
