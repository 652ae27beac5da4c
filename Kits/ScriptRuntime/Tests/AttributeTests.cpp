// Attribute value equality, ObsoleteAttribute's message, and the parameter-count error of Invoke.
#include <gtest/gtest.h>

#include <string>

#include "ExpectThrown.h"
#include "scriptrt/Attributes.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/String.h"
#include "scriptrt/Uri.h"

using namespace scriptrt;

namespace RtAttr
{

class RangeAttribute : public System::Attribute
{
    SCRIPT_CLASS(RangeAttribute, System::Attribute);

public:
    float min, max;
    Ref<String> label;
    void ctor(float a, float b, Ref<String> l)
    {
        min = a;
        max = b;
        label = l;
    }
};

class Turret : public System::Object
{
    SCRIPT_CLASS(Turret, System::Object);

public:
    void Fire() {}
};

} // namespace RtAttr

SCRIPT_REFLECT(RtAttr::RangeAttribute, "RtAttr", SCRIPT_FIELD(min), SCRIPT_FIELD(max), SCRIPT_FIELD(label));
SCRIPT_REFLECT(RtAttr::Turret, "RtAttr",
               SCRIPT_METHOD(Fire, SCRIPT_ATTR(System::ObsoleteAttribute, "Use FireAt"_s, true)));

TEST(AttributeTest, EqualsComparesFieldByField)
{
    auto a = RtAttr::RangeAttribute::New(0.0f, 1.0f, "speed"_s);
    auto same = RtAttr::RangeAttribute::New(0.0f, 1.0f, String::FromUTF8("speed")); // another string object
    auto otherMax = RtAttr::RangeAttribute::New(0.0f, 2.0f, "speed"_s);
    auto otherLabel = RtAttr::RangeAttribute::New(0.0f, 1.0f, "armour"_s);
    auto nullLabel = RtAttr::RangeAttribute::New(0.0f, 1.0f, Ref<String>());
    EXPECT_TRUE(a->Equals(same));
    EXPECT_EQ(a->GetHashCode(), same->GetHashCode());
    EXPECT_FALSE(a->Equals(otherMax));
    EXPECT_FALSE(a->Equals(otherLabel));
    EXPECT_FALSE(a->Equals(nullLabel));
    EXPECT_TRUE(nullLabel->Equals(RtAttr::RangeAttribute::New(0.0f, 1.0f, Ref<String>())));
    EXPECT_FALSE(a->Equals(System::ObsoleteAttribute::New()));
    EXPECT_FALSE(a->Equals(nullptr));
}

TEST(AttributeTest, ObsoleteCarriesItsMessage)
{
    Ref<System::Reflection::MethodInfo> fire = typeof<RtAttr::Turret>()->GetMethod("Fire"_s);
    ASSERT_TRUE(fire.object());
    auto attrs = fire->GetCustomAttributes(typeof<System::ObsoleteAttribute>(), true);
    ASSERT_EQ(attrs->get_Length(), 1);
    auto obsolete = Cast<System::ObsoleteAttribute>((*attrs)[0]);
    EXPECT_EQ(obsolete->get_Message()->ToUTF8(), "Use FireAt");
    EXPECT_TRUE(obsolete->get_IsError());
}

TEST(AttributeTest, InvokeWithTheWrongArgumentCountRaises)
{
    Ref<System::Reflection::MethodInfo> escape = typeof<System::Uri>()->GetMethod("EscapeDataString"_s);
    ASSERT_TRUE(escape.object());
    auto none = Array<Ref<System::Object>>::New(0);
    EXPECT_NE(RtTest::ThrownText([&] {
                  escape->Invoke(nullptr, none);
              }).find("System.Reflection.TargetParameterCountException"),
              std::string::npos);
    auto one = Array<Ref<System::Object>>::New(1);
    (*one)[0] = Ref<System::Object>("a b"_s);
    EXPECT_EQ(Cast<String>(escape->Invoke(nullptr, one))->ToUTF8(), "a%20b");
}
