// Native references and the API annotation attributes: equality and hashing rules, constructor
// defaults, and the single-component marker seen by the component queries.
#include <gtest/gtest.h>

#include "ScriptAPI/AttributeHelperEngine.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/InspectorHintAttribute.h"
#include "ScriptAPI/Internal/DefaultArgumentAttribute.h"
#include "ScriptAPI/NativeReference.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace AnnotationTests
{
class OnlyOne : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(OnlyOne, QuellinEngine::CodeBehaviour);
};
class OnlyOneChild : public OnlyOne
{
    SCRIPT_CLASS(OnlyOneChild, OnlyOne);
};
class Many : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Many, QuellinEngine::CodeBehaviour);
};
} // namespace AnnotationTests

SCRIPT_REFLECT(AnnotationTests::OnlyOne, "AnnotationTests", SCRIPT_ATTR(QuellinEngine::SingleComponentAttribute));
SCRIPT_REFLECT(AnnotationTests::OnlyOneChild, "AnnotationTests");
SCRIPT_REFLECT(AnnotationTests::Many, "AnnotationTests");

namespace
{
using scriptrt::Ref;
namespace QE = QuellinEngine;

Ref<QE::NativeReference> Reference(intptr_t pointer)
{
    Ref<QE::NativeReference> r = QE::NativeReference::New();
    r->m_Ptr = pointer;
    return r;
}

TEST(NativeReference, EqualityHashAndNullRules)
{
    Ref<QE::NativeReference> a = Reference(0x1000), same = Reference(0x1000), other = Reference(0x2000);
    Ref<QE::NativeReference> gone = Reference(0), goneToo = Reference(0);
    EXPECT_TRUE(QE::NativeReference::op_Equality(a, same));
    EXPECT_FALSE(QE::NativeReference::op_Equality(a, other));
    EXPECT_TRUE(QE::NativeReference::op_Equality(gone, nullptr));
    EXPECT_TRUE(QE::NativeReference::op_Equality(nullptr, gone));
    EXPECT_TRUE(QE::NativeReference::op_Equality(gone, goneToo));
    EXPECT_FALSE(QE::NativeReference::op_Equality(a, nullptr));
    EXPECT_TRUE(QE::NativeReference::op_Equality(nullptr, nullptr));
    // Another type counts as null.
    EXPECT_FALSE(a->Equals(Ref<System::Object>("text"_s)));
    EXPECT_TRUE(gone->Equals(Ref<System::Object>("text"_s)));
    EXPECT_TRUE(a->Equals(Ref<System::Object>(same)));
    EXPECT_EQ(a->GetHashCode(), 0x1000);
    EXPECT_EQ(Reference(intptr_t(0x1'0000'0005))->GetHashCode(), 5); // cut to 32 bits
}

TEST(AnnotationAttributes, DefaultsAndEquality)
{
    using QE::Internal::DefaultArgumentAttribute;
    Ref<DefaultArgumentAttribute> none = DefaultArgumentAttribute::New(nullptr);
    Ref<DefaultArgumentAttribute> noneToo = DefaultArgumentAttribute::New(nullptr);
    Ref<DefaultArgumentAttribute> yes = DefaultArgumentAttribute::New(Ref<System::Object>("true"_s));
    Ref<DefaultArgumentAttribute> yesToo = DefaultArgumentAttribute::New(Ref<System::Object>("true"_s));
    EXPECT_TRUE(none->Equals(Ref<System::Object>(noneToo)));
    EXPECT_TRUE(yes->Equals(Ref<System::Object>(yesToo)));
    EXPECT_FALSE(yes->Equals(Ref<System::Object>(none)));
    EXPECT_FALSE(none->Equals(Ref<System::Object>(yes)));
    EXPECT_FALSE(yes->Equals(Ref<System::Object>("true"_s)));
    EXPECT_EQ(yes->GetHashCode(), yesToo->GetHashCode());

    Ref<QE::ComponentMenuPathAttribute> menu = QE::ComponentMenuPathAttribute::New("Game/Turret"_s);
    EXPECT_EQ(menu->order, 0);
    EXPECT_EQ(QE::ComponentMenuPathAttribute::New("Game/Turret"_s, 7)->order, 7);
    Ref<QE::ContextCommandAttribute> reset = QE::ContextCommandAttribute::New("Reset"_s);
    EXPECT_FALSE(reset->isValidator);
    EXPECT_EQ(reset->priority, 1000000);
    EXPECT_EQ(QE::ContextCommandAttribute::New("Reset"_s, true)->priority, 1000000);
    EXPECT_EQ(QE::ContextCommandAttribute::New("Reset"_s, true, 5)->priority, 5);
    // Attributes compare field by field.
    EXPECT_TRUE(reset->Equals(Ref<System::Object>(QE::ContextCommandAttribute::New("Reset"_s))));
    EXPECT_FALSE(reset->Equals(Ref<System::Object>(QE::ContextCommandAttribute::New("Reset"_s, true))));
    EXPECT_EQ(QE::InspectorHintAttribute::New("Is the toggle currently on or off?"_s)->hint->ToUTF8(),
              "Is the toggle currently on or off?");
}

TEST(AnnotationAttributes, SingleComponentIsSeenByTheComponentQueries)
{
    auto typeOf = [](const scriptrt::ClassInfo* k) { return Ref<System::Type>(scriptrt::ClassGetTypeObject(k)); };
    Ref<System::Type> found = QE::AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(
        typeOf(AnnotationTests::OnlyOneChild::Class()));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Info(), AnnotationTests::OnlyOne::Class());
    EXPECT_FALSE(
        QE::AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(typeOf(AnnotationTests::Many::Class())));
}
} // namespace
