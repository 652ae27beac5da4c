// The managed reflection API: member lookup by name and binding flags, member access, type names,
// InvokeMember's overload choice, attributes and Activator; MethodBase, its parameters and type handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "TestClasses.h"
#include "scriptrt/AppDomain.h"
#include "scriptrt/Box.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Guid.h"
#include "scriptrt/Nullable.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/String.h"
#include "scriptrt/StringLibrary.h"

using namespace scriptrt;
using System::Type;
using System::Reflection::BindingFlags;

namespace RtRefl
{

class TagAttribute : public System::Attribute
{
    SCRIPT_CLASS(TagAttribute, System::Attribute);

public:
    Ref<String> text;
    void ctor(Ref<String> t) { text = t; }
};

class OtherAttribute : public System::Attribute
{
    SCRIPT_CLASS(OtherAttribute, System::Attribute);
};

class IProbe : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IProbe);

public:
    virtual int32_t Probe() = 0;
};

class Root : public System::Object
{
    SCRIPT_CLASS(Root, System::Object);

public:
    int32_t baseValue;
    float ratio;
    Ref<String> label;
    int32_t order;
    void ctor() { order = order * 10 + 1; }
    virtual int32_t Hit(int32_t n) { return n; }
    int32_t Hit(float f) { return int32_t(f) + 1000; }
    void Ping() {}
    static int32_t Twice(int32_t n) { return 2 * n; }
    int32_t get_Level() { return baseValue; }
    void set_Level(int32_t v) { baseValue = v; }
    double Widen(int64_t a, float b) { return double(a) + double(b); }
    int32_t Boom(int32_t) { scriptrt::Throw(System::InvalidOperationException::New()); }
    // The script stack as seen from inside a reflective call.
    Ref<String> Trace()
    {
        auto trace = System::Diagnostics::StackTrace::New();
        return String::Concat(String::FromUTF8(std::to_string(trace->get_FrameCount()) + "|"), trace->ToString());
    }

private:
    int32_t hidden;
    int32_t Secret() { return hidden; }
};

class Derived : public Root
{
    SCRIPT_CLASS(Derived, Root);

public:
    int64_t extra;
    void ctor() { order = order * 10 + 2; }
    int32_t Hit(int32_t n) override { return n + 1; }
    int32_t Set() { return 0; }
    int32_t Set(float) { return 2; }
    int32_t Set(Ref<String>) { return 3; }
};

class Optional : public System::Object
{
    SCRIPT_CLASS(Optional, System::Object);

public:
    System::Nullable<int32_t> count;
    System::Nullable<float> Scale(System::Nullable<float> f) { return f.get_HasValue() ? f.get_Value() * 2 : f; }
};

class Shape : public System::Object
{
    SCRIPT_CLASS(Shape, System::Object);

public:
    virtual float Area() = 0;
};

enum class Mixed : int32_t
{
    High = 5,
    Low = 1,
    Mid = 2
};
SCRIPT_ENUM(Mixed, "RtRefl", High, Low, Mid);

// Constructors with arguments, and two methods whose names differ only in case.
class Counter : public System::Object
{
    SCRIPT_CLASS(Counter, System::Object);

public:
    int32_t start;
    Ref<String> tag;
    void ctor(int32_t s) { start = s; }
    void ctor(Ref<String> t, int32_t s)
    {
        tag = t;
        start = s;
    }
    int32_t Mix(int32_t n) { return start + n; }
    int32_t mix(int32_t n) { return start - n; }
};

// A value type whose method changes it.
struct Tally
{
    SCRIPT_STRUCT(Tally);
    int32_t count;
    void Bump(int32_t by) { count += by; }
};

// Picks the last method it is offered and remembers what it saw.
class LastBinder : public System::Reflection::Binder
{
    SCRIPT_CLASS(LastBinder, System::Reflection::Binder);

public:
    int32_t offered;
    int32_t calls;
    Ref<System::Reflection::MethodBase> SelectMethod(BindingFlags,
                                                     Ref<Array<Ref<System::Reflection::MethodBase>>> match,
                                                     Ref<Array<Ref<Type>>>,
                                                     Ref<Array<System::Reflection::ParameterModifier>>) override
    {
        ++calls;
        offered = match->get_Length();
        return (*match)[match->get_Length() - 1];
    }
};

SCRIPT_DELEGATE(HitFn, "RtRefl", int32_t(int32_t));
SCRIPT_DELEGATE(PingFn, "RtRefl", void());

} // namespace RtRefl

SCRIPT_REFLECT(RtRefl::TagAttribute, "RtRefl", SCRIPT_FIELD(text));
SCRIPT_REFLECT(RtRefl::OtherAttribute, "RtRefl");
SCRIPT_REFLECT(RtRefl::IProbe, "RtRefl");
SCRIPT_REFLECT(RtRefl::Root, "RtRefl", SCRIPT_FIELD(baseValue), SCRIPT_FIELD(ratio), SCRIPT_FIELD(label),
               SCRIPT_FIELD(order), SCRIPT_PRIVATE_FIELD(hidden),
               SCRIPT_METHOD_SIG(Hit, int32_t(int32_t), SCRIPT_ATTR(RtRefl::TagAttribute, "hit"_s)),
               SCRIPT_METHOD_SIG(Hit, int32_t(float)), SCRIPT_METHOD(Ping), SCRIPT_METHOD(Twice),
               SCRIPT_PROPERTY(Level), SCRIPT_METHOD(Widen), SCRIPT_METHOD(Boom), SCRIPT_METHOD(Trace),
               SCRIPT_PRIVATE_METHOD(Secret), SCRIPT_ATTR(RtRefl::TagAttribute, "base"_s));
SCRIPT_REFLECT(RtRefl::Derived, "RtRefl", SCRIPT_FIELD(extra), SCRIPT_METHOD_SIG(Hit, int32_t(int32_t)),
               SCRIPT_METHOD_SIG(Set, int32_t()), SCRIPT_METHOD_SIG(Set, int32_t(float)),
               SCRIPT_METHOD_SIG(Set, int32_t(Ref<System::String>)), SCRIPT_ATTR(RtRefl::OtherAttribute));
SCRIPT_REFLECT(RtRefl::Shape, "RtRefl");
SCRIPT_REFLECT(RtRefl::Optional, "RtRefl", SCRIPT_FIELD(count), SCRIPT_METHOD(Scale));
SCRIPT_REFLECT(RtRefl::Counter, "RtRefl", SCRIPT_FIELD(start), SCRIPT_FIELD(tag),
               SCRIPT_METHOD_SIG(ctor, void(int32_t)), SCRIPT_METHOD_SIG(ctor, void(Ref<System::String>, int32_t)),
               SCRIPT_METHOD(Mix), SCRIPT_METHOD(mix));
SCRIPT_REFLECT(RtRefl::Tally, "RtRefl", SCRIPT_FIELD(count), SCRIPT_METHOD(Bump));
SCRIPT_REFLECT(RtRefl::LastBinder, "RtRefl", SCRIPT_FIELD(offered), SCRIPT_FIELD(calls));

namespace
{

using ObjectArray = Array<Ref<System::Object>>;

// The full class name of the managed exception `f` throws ("" when none).
template<class F>
std::string ThrownClass(F&& f)
{
    try
    {
        f();
    }
    catch (Catch<System::Exception> e)
    {
        return ClassGetFullName(e->GetClassInfo());
    }
    return "";
}

Ref<ObjectArray> Args(std::initializer_list<Ref<System::Object>> items)
{
    auto a = ObjectArray::New(int64_t(items.size()));
    int64_t i = 0;
    for (const auto& o : items)
        (*a)[i++] = o;
    return a;
}

Ref<Array<Ref<Type>>> Types(std::initializer_list<const ClassInfo*> items)
{
    auto a = Array<Ref<Type>>::New(int64_t(items.size()));
    int64_t i = 0;
    for (const ClassInfo* k : items)
        (*a)[i++] = Ref<Type>(ClassGetTypeObject(k));
    return a;
}

Ref<Type> TypeOfClass(const ClassInfo* k)
{
    return Ref<Type>(ClassGetTypeObject(k));
}

constexpr BindingFlags kInstanceAny = BindingFlags(52);

TEST(ReflectionTest, GetMethodWithExactTypesFollowsBindingRules)
{
    const ClassInfo* i32 = Core().int32;
    const ClassInfo* f32 = Core().single;
    struct Case
    {
        const ClassInfo* klass;
        const char* name;
        std::vector<const ClassInfo*> types;
        const ClassInfo* declaredBy; // null: not found
    } cases[] = {
        {RtRefl::Derived::Class(), "Ping", {}, RtRefl::Root::Class()},      // inherited public
        {RtRefl::Derived::Class(), "Secret", {}, nullptr},                  // a base's private one
        {RtRefl::Root::Class(), "Secret", {}, RtRefl::Root::Class()},       // ... only on that base
        {RtRefl::Derived::Class(), "Twice", {i32}, nullptr},                // never static
        {RtRefl::Derived::Class(), "Hit", {i32}, RtRefl::Derived::Class()}, // the override
        {RtRefl::Derived::Class(), "Hit", {f32}, RtRefl::Root::Class()},    // the other overload
        {RtRefl::Derived::Class(), "Hit", {Core().doubleClass}, nullptr},   // exact types only
        {RtRefl::Derived::Class(), "Hit", {}, nullptr},                     // counts must agree
        {RtRefl::Derived::Class(), "Set", {Core().string}, RtRefl::Derived::Class()},
        {RtRefl::Derived::Class(), "Missing", {}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.klass->name) + "." + c.name);
        auto types = Array<Ref<Type>>::New(int64_t(c.types.size()));
        for (size_t i = 0; i < c.types.size(); ++i)
            (*types)[int64_t(i)] = TypeOfClass(c.types[i]);
        auto m = TypeOfClass(c.klass)->GetMethod(String::FromUTF8(c.name), kInstanceAny, nullptr, types, nullptr);
        if (!c.declaredBy)
        {
            EXPECT_FALSE(m);
            continue;
        }
        ASSERT_TRUE(m);
        EXPECT_EQ(m->get_DeclaringType()->Info(), c.declaredBy);
        EXPECT_EQ(m->Record()->parameters.count, c.types.size());
    }
    // Statics are found when asked for, and member objects are made once per record.
    auto twice =
        TypeOfClass(RtRefl::Root::Class())->GetMethod("Twice"_s, BindingFlags(8 | 16), nullptr, Types({i32}), nullptr);
    ASSERT_TRUE(twice);
    EXPECT_TRUE(twice->get_IsStatic());
    EXPECT_EQ(twice.object(), MethodObject(twice->Record()).object());
    EXPECT_EQ(ThrownClass([] { TypeOfClass(RtRefl::Derived::Class())->GetMethod("Set"_s); }),
              "System.Reflection.AmbiguousMatchException");
}

TEST(ReflectionTest, MembersComeInDeclarationOrder)
{
    auto names = [](auto array) {
        std::vector<std::string> out;
        for (auto& m : *array)
            out.push_back(m->get_Name()->ToUTF8());
        return out;
    };
    auto base = TypeOfClass(RtRefl::Root::Class());
    EXPECT_EQ(names(base->GetFields(BindingFlags(2 | 52))),
              (std::vector<std::string>{"baseValue", "ratio", "label", "order", "hidden"}));
    EXPECT_EQ(names(base->GetProperties()), (std::vector<std::string>{"Level"}));
    EXPECT_EQ(names(base->GetMethods(BindingFlags(2 | 4 | 16))),
              (std::vector<std::string>{"Hit", "Hit", "Ping", "get_Level", "set_Level", "Widen", "Boom", "Trace"}));
    // A subclass lists its own first, then the visible inherited ones (no base private field).
    EXPECT_EQ(names(TypeOfClass(RtRefl::Derived::Class())->GetFields(kInstanceAny)),
              (std::vector<std::string>{"extra", "baseValue", "ratio", "label", "order"}));
}

TEST(ReflectionTest, FieldsAndPropertiesReadAndWriteBoxedValues)
{
    auto d = RtRefl::Derived::New();
    auto t = TypeOfClass(RtRefl::Derived::Class());
    auto ratio = t->GetField("ratio"_s);
    ratio->SetValue(d, Box(int32_t(3))); // widened
    EXPECT_EQ(d->ratio, 3.0f);
    EXPECT_EQ(Unbox<float>(ratio->GetValue(d)), 3.0f);
    ratio->SetValue(d, nullptr); // the default
    EXPECT_EQ(d->ratio, 0.0f);
    EXPECT_EQ(ThrownClass([&] { ratio->SetValue(d, "x"_s); }), "System.ArgumentException");

    auto label = t->GetField("label"_s);
    label->SetValue(d, "hi"_s);
    EXPECT_EQ(Ref<String>(Cast<String>(label->GetValue(d)))->ToUTF8(), "hi");
    EXPECT_EQ(ThrownClass([&] { label->SetValue(d, Box(1)); }), "System.ArgumentException");
    EXPECT_EQ(ThrownClass([&] { label->GetValue(RtTest::Unit::New()); }), "System.ArgumentException");

    auto level = t->GetProperty("Level"_s);
    ASSERT_TRUE(level);
    EXPECT_EQ(level->get_PropertyType()->Info(), Core().int32);
    level->SetValue(d, Box(int16_t(41)), nullptr);
    EXPECT_EQ(d->baseValue, 41);
    EXPECT_EQ(Unbox<int32_t>(level->GetValue(d, nullptr)), 41);
}

TEST(ReflectionTest, InvokeWidensAndDoesNotWrapExceptions)
{
    auto d = RtRefl::Derived::New();
    auto widen = TypeOfClass(RtRefl::Root::Class())->GetMethod("Widen"_s);
    EXPECT_EQ(Unbox<double>(widen->Invoke(d, Args({Box(int32_t(2)), Box(int32_t(3))}))), 5.0);
    EXPECT_EQ(Unbox<double>(widen->Invoke(d, Args({nullptr, Box(1.5f)}))), 1.5); // null: the default
    EXPECT_EQ(ThrownClass([&] { widen->Invoke(d, Args({Box(1)})); }),
              "System.Reflection.TargetParameterCountException");
    EXPECT_EQ(ThrownClass([&] {
                  widen->Invoke(nullptr, Args({Box(1), Box(2)}));
              }),
              "System.Reflection.TargetException");
    EXPECT_EQ(ThrownClass([&] { widen->Invoke(d, Args({Box(1.0), Box(2)})); }), "System.ArgumentException");
    // A virtual method found on the base runs the override.
    auto hit = TypeOfClass(RtRefl::Root::Class())->GetMethod("Hit"_s, Types({Core().int32}));
    EXPECT_EQ(Unbox<int32_t>(hit->Invoke(d, Args({Box(4)}))), 5);
    // The callee's own exception comes out as it is, through Invoke and through a delegate.
    auto boom = TypeOfClass(RtRefl::Root::Class())->GetMethod("Boom"_s);
    EXPECT_EQ(ThrownClass([&] { boom->Invoke(d, Args({Box(1)})); }), "System.InvalidOperationException");
    auto boomFn = Cast<RtRefl::HitFn>(System::Delegate::CreateDelegate(TypeOfClass(RtRefl::HitFn::Class()), d, boom));
    EXPECT_EQ(ThrownClass([&] { boomFn->Invoke(1); }), "System.InvalidOperationException");
    // A target of another class is refused before the call.
    auto power = TypeOfClass(RtTest::Unit::Class())->GetMethod("get_Power"_s);
    EXPECT_EQ(ThrownClass([&] { power->Invoke(RtRefl::Derived::New(), Args({})); }),
              "System.Reflection.TargetException");
}

TEST(ReflectionTest, CustomAttributesWithAndWithoutInherit)
{
    auto derived = TypeOfClass(RtRefl::Derived::Class());
    auto tag = TypeOfClass(RtRefl::TagAttribute::Class());
    auto other = TypeOfClass(RtRefl::OtherAttribute::Class());
    EXPECT_EQ(derived->GetCustomAttributes(false)->get_Length(), 1);
    auto all = derived->GetCustomAttributes(true);
    ASSERT_EQ(all->get_Length(), 2);
    EXPECT_TRUE(Is<RtRefl::OtherAttribute>((*all)[0]));
    EXPECT_EQ(Cast<RtRefl::TagAttribute>((*all)[1])->text->ToUTF8(), "base");
    EXPECT_FALSE(derived->IsDefined(tag, false));
    EXPECT_TRUE(derived->IsDefined(tag, true));
    EXPECT_TRUE(derived->IsDefined(other, false));
    EXPECT_EQ(derived->GetCustomAttributes(tag, true)->get_Length(), 1);

    // An override inherits the attributes of the method it overrides.
    auto hit = derived->GetMethod("Hit"_s, Types({Core().int32}));
    EXPECT_FALSE(hit->IsDefined(tag, false));
    auto inherited = hit->GetCustomAttributes(tag, true);
    ASSERT_EQ(inherited->get_Length(), 1);
    EXPECT_EQ(Cast<RtRefl::TagAttribute>((*inherited)[0])->text->ToUTF8(), "hit");
    EXPECT_EQ(ThrownClass([&] { derived->IsDefined(nullptr, true); }), "System.ArgumentNullException");
}

TEST(ReflectionTest, TypesByName)
{
    const ClassInfo* d = RtRefl::Derived::Class();
    for (const char* name : {"RtRefl.Derived, RuntimeTests", "RtRefl.Derived, RuntimeTests.dll",
                             "RtRefl.Derived, RuntimeTests, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null",
                             " RtRefl.Derived ,RuntimeTests", "RtRefl.Derived", "System.Int32, mscorlib"})
    {
        SCOPED_TRACE(name);
        auto t = Type::GetType(String::FromUTF8(name));
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->Info() == d || t->Info() == Core().int32);
    }
    std::string aqn = TypeOfClass(d)->get_AssemblyQualifiedName()->ToUTF8();
    EXPECT_EQ(aqn, "RtRefl.Derived, RuntimeTests, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    EXPECT_EQ(Type::GetType(String::FromUTF8(aqn))->Info(), d);

    // Nested classes: '+' as the class library writes them, '/' as the runtime's records do.
    const ClassInfo* squadron = RtTest::Fleet::Squadron::Class();
    std::string nested = TypeOfClass(squadron)->get_AssemblyQualifiedName()->ToUTF8();
    EXPECT_EQ(nested.substr(0, nested.find(',')), "RtTest.Fleet+Squadron");
    EXPECT_EQ(Type::GetType(String::FromUTF8(nested))->Info(), squadron);
    EXPECT_EQ(Type::GetType("RtTest.Fleet/Squadron"_s)->Info(), squadron);

    std::string huge(100 * 1024, 'A');
    for (const std::string& bad :
         {std::string(), std::string(","), std::string("RtRefl.Derived,"), std::string(", RuntimeTests"),
          std::string("RtRefl.Derived, NoSuchAssembly"), std::string("RtRefl.Derived, RuntimeTests,, Version=1"),
          std::string("RtRefl.Derived, RuntimeTests, Colour=red"), std::string("RtRefl.Derived, Version=1.0"),
          std::string("RtRefl.Nothing"), huge})
    {
        SCOPED_TRACE(bad.substr(0, 40));
        EXPECT_FALSE(Type::GetType(String::FromUTF8(bad)));
    }
    EXPECT_EQ(ThrownClass([] { Type::GetType("Nope.Nothing"_s, true); }), "System.TypeLoadException");
    EXPECT_EQ(ThrownClass([] { Type::GetType(nullptr); }), "System.ArgumentNullException");
}

TEST(ReflectionTest, PrimitivesAreTheFourteen)
{
    int primitives = 0;
    for (const ClassInfo* k : AllClasses())
        if (k && TypeOfClass(k)->get_IsPrimitive())
        {
            ++primitives;
            EXPECT_EQ(k->image, GetCorlibImage()) << k->name;
        }
    EXPECT_EQ(primitives, 14);
    for (const char* name : {"IntPtr", "UIntPtr", "Boolean", "Char", "Single", "Double", "Byte", "UInt64"})
        EXPECT_TRUE(TypeOfClass(ClassFromName(GetCorlibImage(), "System", name))->get_IsPrimitive()) << name;
    for (const char* name : {"String", "Decimal", "Void", "Object", "Enum"})
        if (const ClassInfo* k = ClassFromName(GetCorlibImage(), "System", name))
        {
            EXPECT_FALSE(TypeOfClass(k)->get_IsPrimitive()) << name;
        }
}

TEST(ReflectionTest, InvokeMemberPicksTheOverload)
{
    auto d = RtRefl::Derived::New();
    auto t = TypeOfClass(RtRefl::Derived::Class());
    auto call = [&](const char* name, Ref<ObjectArray> args) {
        return t->InvokeMember(String::FromUTF8(name), BindingFlags(308), nullptr, d, args);
    };
    EXPECT_EQ(Unbox<int32_t>(call("Set", Args({}))), 0);
    EXPECT_EQ(Unbox<int32_t>(call("Set", Args({Box(int32_t(5))}))), 2); // int goes to the float overload
    EXPECT_EQ(Unbox<int32_t>(call("Set", Args({"s"_s}))), 3);
    EXPECT_EQ(Unbox<int32_t>(call("Hit", Args({Box(int32_t(5))}))), 6); // exact beats widening
    EXPECT_EQ(Unbox<int32_t>(call("Hit", Args({Box(2.0f)}))), 1002);
    EXPECT_EQ(ThrownClass([&] { call("Secret", Args({})); }), "System.MissingMethodException"); // a base's private
    EXPECT_EQ(ThrownClass([&] { call("Nothing", Args({})); }), "System.MissingMethodException");
    EXPECT_EQ(ThrownClass([&] { call("Set", Args({Box(1.0)})); }), "System.MissingMethodException");
}

TEST(ReflectionTest, ActivatorRunsTheConstructorChain)
{
    auto o = System::Activator::CreateInstance(TypeOfClass(RtRefl::Derived::Class()));
    ASSERT_TRUE(Is<RtRefl::Derived>(o));
    EXPECT_EQ(Cast<RtRefl::Derived>(o)->order, 12); // root to leaf
    EXPECT_EQ(Unbox<int32_t>(System::Activator::CreateInstance(TypeOfClass(Core().int32))), 0);
    for (const ClassInfo* k : {RtRefl::Shape::Class(), RtRefl::IProbe::Class()})
        EXPECT_EQ(ThrownClass([&] { System::Activator::CreateInstance(TypeOfClass(k)); }),
                  "System.MissingMethodException")
            << k->name;
}

TEST(ReflectionTest, DelegatesFromMethodInfoMatchBoundOnes)
{
    using RtRefl::HitFn;
    auto d = RtRefl::Derived::New();
    auto hitType = TypeOfClass(HitFn::Class());
    auto hit = TypeOfClass(RtRefl::Derived::Class())->GetMethod("Hit"_s, Types({Core().int32}));
    auto made = Cast<HitFn>(System::Delegate::CreateDelegate(hitType, d, hit));
    EXPECT_EQ(made->Invoke(4), 5);
    Ref<HitFn> bound = Bind<&RtRefl::Derived::Hit>(d);
    EXPECT_TRUE(made->Equals(bound));
    EXPECT_TRUE(bound->Equals(made));
    EXPECT_EQ(bound->get_Method().object(), hit.object());
    EXPECT_EQ(made->get_Method().object(), hit.object());
    // Each removes the other from an invocation list.
    auto both = System::Delegate::Combine(Ref<HitFn>(bound), made);
    EXPECT_EQ(System::Delegate::Remove(both, Ref<HitFn>(bound))->GetInvocationList()->get_Length(), 1);
    EXPECT_FALSE(System::Delegate::Remove(System::Delegate::Remove(both, made), made));

    auto twice = TypeOfClass(RtRefl::Root::Class())->GetMethod("Twice"_s);
    auto staticMade = Cast<HitFn>(System::Delegate::CreateDelegate(hitType, twice));
    EXPECT_EQ(staticMade->Invoke(21), 42);
    EXPECT_TRUE(staticMade->Equals(Ref<HitFn>(Bind<&RtRefl::Root::Twice>())));

    auto secret = TypeOfClass(RtRefl::Root::Class())->GetMethod("Secret"_s, kInstanceAny);
    auto fromNull = [&] { return Cast<RtRefl::PingFn>(System::Delegate::CreateDelegate(hitType, d, secret)); };
    struct Case
    {
        const char* what;
        std::function<void()> call;
    };
    const Case mismatches[] = {
        {"return and parameters differ", fromNull},
        {"float overload for an int delegate",
         [&] {
             System::Delegate::CreateDelegate(
                 hitType, d, TypeOfClass(RtRefl::Root::Class())->GetMethod("Hit"_s, Types({Core().single})));
         }},
        {"instance method without target", [&] { System::Delegate::CreateDelegate(hitType, hit); }},
        {"static method with a target", [&] { System::Delegate::CreateDelegate(hitType, d, twice); }},
        {"target of another class", [&] { System::Delegate::CreateDelegate(hitType, RtTest::Unit::New(), hit); }},
        {"not a delegate type", [&] { System::Delegate::CreateDelegate(TypeOfClass(RtRefl::Root::Class()), d, hit); }},
    };
    for (const Case& c : mismatches)
        EXPECT_EQ(ThrownClass(c.call), "System.ArgumentException") << c.what;
}

TEST(ReflectionTest, EnumParseAndFormat)
{
    auto stance = TypeOfClass(ScriptClassOf(static_cast<RtTest::Stance*>(nullptr)));
    auto tiny = TypeOfClass(ScriptClassOf(static_cast<RtTest::Tiny*>(nullptr)));
    auto parse = [&](Ref<Type> t, const char* text, bool ignoreCase) {
        return System::Enum::Parse(t, String::FromUTF8(text), ignoreCase);
    };
    struct Case
    {
        const char* text;
        bool ignoreCase;
        int32_t value;
    } good[] = {
        {"Attack", false, 4}, {"Attack, Flee", false, 12}, {" Flee ,Attack ", false, 12}, {"4", false, 4},
        {"3", false, 3},      {"-7", false, -7},           {"attack", true, 4},           {"FLEE, idle", true, 8},
    };
    for (const Case& c : good)
        EXPECT_EQ(int32_t(Unbox<RtTest::Stance>(parse(stance, c.text, c.ignoreCase))), c.value) << c.text;
    struct Bad
    {
        Ref<Type> type;
        const char* text;
        const char* thrown;
    } bad[] = {
        {stance, "attack", "System.ArgumentException"},
        {stance, "", "System.ArgumentException"},
        {stance, "  ", "System.ArgumentException"},
        {stance, ",", "System.ArgumentException"},
        {stance, "Attack,", "System.ArgumentException"},
        {stance, "Nothing", "System.ArgumentException"},
        {stance, "4x", "System.ArgumentException"},
        {stance, "99999999999999999999", "System.OverflowException"},
        {stance, "2147483648", "System.OverflowException"},
        {tiny, "256", "System.OverflowException"},
        {tiny, "-1", "System.OverflowException"},
        {TypeOfClass(Core().int32), "1", "System.ArgumentException"},
    };
    for (const Bad& b : bad)
        EXPECT_EQ(ThrownClass([&] { parse(b.type, b.text, false); }), b.thrown) << b.text;
    EXPECT_EQ(ThrownClass([&] { System::Enum::Parse(stance, nullptr); }), "System.ArgumentNullException");

    // Values in value order, typed as the enum; names alike.
    auto mixed = TypeOfClass(ScriptClassOf(static_cast<RtRefl::Mixed*>(nullptr)));
    auto values = System::Enum::GetValues(mixed);
    ASSERT_EQ(values->get_Length(), 3);
    EXPECT_EQ(values->ElementClass(), mixed->Info());
    auto* raw = static_cast<Array<RtRefl::Mixed>*>(values.get());
    EXPECT_EQ((*raw)[0], RtRefl::Mixed::Low);
    EXPECT_EQ((*raw)[2], RtRefl::Mixed::High);
    EXPECT_EQ((*System::Enum::GetNames(mixed))[1]->ToUTF8(), "Mid");

    EXPECT_EQ(Box(RtTest::Stance(12))->ToString()->ToUTF8(), "Attack, Flee");
    EXPECT_EQ(Box(RtTest::Stance(3))->ToString()->ToUTF8(), "3");
    EXPECT_EQ(System::Enum::ToObject(tiny, 257)->ToString()->ToUTF8(), "One"); // cut to the underlying byte
    EXPECT_TRUE(System::Enum::IsDefined(stance, "Flee"_s));
    EXPECT_FALSE(System::Enum::IsDefined(stance, Box(int32_t(3))));
    EXPECT_EQ(System::Enum::GetName(stance, Box(int32_t(8)))->ToUTF8(), "Flee");
    EXPECT_EQ(System::Enum::GetUnderlyingType(tiny)->Info(), Core().byte);
}

TEST(ReflectionTest, NullableBoxesToNullOrToTheValue)
{
    System::Nullable<int32_t> empty;
    System::Nullable<int32_t> full = 5;
    EXPECT_EQ(ThrownClass([&] { empty.get_Value(); }), "System.InvalidOperationException");
    EXPECT_EQ(empty.GetValueOrDefault(7), 7);
    EXPECT_FALSE(Box(empty));
    auto boxed = Box(full);
    ASSERT_TRUE(boxed);
    EXPECT_EQ(boxed->GetClassInfo(), Core().int32);
    EXPECT_FALSE(Unbox<System::Nullable<int32_t>>(nullptr).get_HasValue());
    EXPECT_EQ(Unbox<System::Nullable<int32_t>>(boxed).get_Value(), 5);
    EXPECT_EQ(ThrownClass([] { Unbox<System::Nullable<int32_t>>("x"_s); }), "System.InvalidCastException");
    const ClassInfo* k = System::Nullable<int32_t>::Class();
    EXPECT_STREQ(k->name, "Nullable`1");
    EXPECT_TRUE(k->IsValueType());

    // Fields, parameters and results of a nullable type through reflection.
    auto o = RtRefl::Optional::New();
    auto t = TypeOfClass(RtRefl::Optional::Class());
    auto count = t->GetField("count"_s);
    EXPECT_FALSE(count->GetValue(o));
    count->SetValue(o, Box(int32_t(3)));
    EXPECT_EQ(o->count.get_Value(), 3);
    EXPECT_EQ(Unbox<int32_t>(count->GetValue(o)), 3);
    count->SetValue(o, nullptr);
    EXPECT_FALSE(o->count.get_HasValue());
    auto scale = t->GetMethod("Scale"_s);
    EXPECT_EQ(Unbox<float>(scale->Invoke(o, Args({Box(int32_t(2))}))), 4.0f);
    EXPECT_FALSE(scale->Invoke(o, Args({nullptr})));
    EXPECT_FALSE(System::Activator::CreateInstance(TypeOfClass(k)));
}

TEST(ReflectionTest, StackTraceListsTheScriptFramesInnermostFirst)
{
    auto d = RtRefl::Derived::New();
    EXPECT_EQ(System::Diagnostics::StackTrace::New()->get_FrameCount(), 0); // no script entry here
    auto trace = TypeOfClass(RtRefl::Root::Class())->GetMethod("Trace"_s);
    std::string text = Cast<String>(trace->Invoke(d, Args({})))->ToUTF8();
    EXPECT_EQ(text, "1|  at RtRefl.Root.Trace ()\n");
    auto frames = System::Diagnostics::StackTrace::New(0);
    EXPECT_FALSE(frames->GetFrame(0));
}

TEST(ReflectionTest, StackTraceOfAnExceptionStartsAtItsThrowSite)
{
    // Boom throws from inside a reflective call: the throw site, then the one script frame.
    auto d = RtRefl::Derived::New();
    auto boom = TypeOfClass(RtRefl::Root::Class())->GetMethod("Boom"_s);
    Ref<System::Exception> caught;
    try
    {
        boom->Invoke(d, Args({Box(int32_t(1))}));
    }
    catch (Catch<System::InvalidOperationException> e)
    {
        caught = e.get();
    }
    ASSERT_TRUE(caught);
    auto withFiles = System::Diagnostics::StackTrace::New(caught, true);
    ASSERT_EQ(withFiles->get_FrameCount(), 2);
    auto site = withFiles->GetFrame(0);
    EXPECT_FALSE(site->GetMethod());
    ASSERT_TRUE(site->GetFileName());
    EXPECT_NE(site->GetFileName()->ToUTF8().find("ReflectionTests.cpp"), std::string::npos);
    EXPECT_GT(site->GetFileLineNumber(), 0);
    EXPECT_NE(site->ToString()->ToUTF8().find("Boom"), std::string::npos);
    auto method = withFiles->GetFrame(1)->GetMethod();
    ASSERT_TRUE(method);
    EXPECT_EQ(method->get_Name()->ToUTF8(), "Boom");
    EXPECT_FALSE(withFiles->GetFrame(1)->GetFileName());

    auto withoutFiles = System::Diagnostics::StackTrace::New(caught);
    ASSERT_EQ(withoutFiles->get_FrameCount(), 2);
    EXPECT_FALSE(withoutFiles->GetFrame(0)->GetFileName());
    EXPECT_EQ(withoutFiles->GetFrame(0)->GetFileLineNumber(), 0);
    EXPECT_EQ(System::Diagnostics::StackTrace::New(caught, int32_t(1), false)->get_FrameCount(), 1);

    // Never thrown: no frames; null: ArgumentNullException.
    EXPECT_EQ(System::Diagnostics::StackTrace::New(System::Exception::New())->get_FrameCount(), 0);
    EXPECT_THROW(System::Diagnostics::StackTrace::New(Ref<System::Exception>()), Thrown<System::ArgumentNullException>);
}

} // namespace

TEST(ReflectionTest, AssembliesOfTypesTheirNamesAndTypesByName)
{
    const ClassInfo* derived = RtRefl::Derived::Class();
    const ClassInfo* squadron = RtTest::Fleet::Squadron::Class();
    struct Case
    {
        const ClassInfo* klass;
        const char* name;
    };
    for (const Case& c : {Case{derived, "RuntimeTests"}, Case{squadron, "RuntimeTests"}, Case{Core().int32, "mscorlib"},
                          Case{Core().string, "mscorlib"}})
    {
        SCOPED_TRACE(c.name);
        Ref<System::Reflection::Assembly> a = TypeOfClass(c.klass)->get_Assembly();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->Record(), c.klass->image);
        EXPECT_EQ(a->GetName()->get_Name()->ToUTF8(), c.name);
        EXPECT_EQ(a->get_FullName()->ToUTF8(),
                  std::string(c.name) + ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
        EXPECT_EQ(a->GetName()->get_FullName()->ToUTF8(), a->get_FullName()->ToUTF8());
        EXPECT_EQ(a->GetType(String::FromUTF8(ClassGetFullName(c.klass)))->Info(), c.klass); // '/' as the records
    }
    // One assembly object per image; a new name object per call.
    Ref<System::Reflection::Assembly> tests = TypeOfClass(derived)->get_Assembly();
    Ref<System::Reflection::Assembly> core = TypeOfClass(Core().int32)->get_Assembly();
    EXPECT_EQ(tests.object(), TypeOfClass(squadron)->get_Assembly().object());
    EXPECT_EQ(core.object(), TypeOfClass(Core().string)->get_Assembly().object());
    EXPECT_NE(tests.object(), core.object());
    EXPECT_NE(tests->GetName().object(), tests->GetName().object());

    struct Lookup
    {
        Ref<System::Reflection::Assembly> assembly;
        const char* name;
        const ClassInfo* expected;
    };
    for (const Lookup& l : {Lookup{tests, "RtRefl.Derived", derived}, Lookup{tests, "RtTest.Fleet+Squadron", squadron},
                            Lookup{core, "System.Int32", Core().int32}, Lookup{tests, "System.Int32", nullptr},
                            Lookup{core, "RtRefl.Derived", nullptr}, Lookup{tests, "RtRefl.NoSuchType", nullptr}})
    {
        SCOPED_TRACE(l.name);
        Ref<Type> t = l.assembly->GetType(String::FromUTF8(l.name));
        EXPECT_EQ(t ? t->Info() : nullptr, l.expected);
    }

    struct Bad
    {
        const char* what;
        std::function<void()> call;
        const char* exception;
    };
    for (const Bad& b :
         {Bad{"null", [&] { tests->GetType(nullptr); }, "System.ArgumentNullException"},
          Bad{"empty", [&] { tests->GetType(""_s); }, "System.ArgumentException"},
          Bad{"qualified", [&] { tests->GetType("RtRefl.Derived, RuntimeTests"_s); }, "System.ArgumentException"},
          Bad{"missing, thrown", [&] { tests->GetType("RtRefl.NoSuchType"_s, true); }, "System.TypeLoadException"}})
    {
        SCOPED_TRACE(b.what);
        EXPECT_EQ(ThrownClass(b.call), b.exception);
    }
    EXPECT_FALSE(tests->GetType("RtRefl.NoSuchType"_s, false));
}

TEST(ReflectionTest, TheDomainListsEveryAssemblyAndEachAssemblyItsOwnTypes)
{
    Ref<scriptrt::Array<Ref<System::Reflection::Assembly>>> assemblies =
        System::AppDomain::get_CurrentDomain()->GetAssemblies();
    ASSERT_TRUE(assemblies);
    ASSERT_GE(assemblies->get_Length(), 2);
    // The core library first; every image once.
    EXPECT_EQ((*assemblies)[0]->Record(), GetCorlibImage());
    std::vector<const Image*> seen;
    for (int32_t i = 0; i < assemblies->get_Length(); ++i)
    {
        const Image* image = (*assemblies)[i]->Record();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), image), 0) << image->name;
        seen.push_back(image);
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), RtRefl::Derived::Class()->image), 1);

    Ref<System::Reflection::Assembly> tests = TypeOfClass(RtRefl::Derived::Class())->get_Assembly();
    Ref<scriptrt::Array<Ref<System::Type>>> types = tests->GetTypes();
    bool derived = false, squadron = false;
    for (int32_t i = 0; i < types->get_Length(); ++i)
    {
        const ClassInfo* k = (*types)[i]->Info();
        EXPECT_EQ(k->image, RtRefl::Derived::Class()->image) << k->fullName;
        EXPECT_FALSE(k->inflated || k->IsArray()) << k->fullName;
        derived = derived || k == RtRefl::Derived::Class();
        squadron = squadron || k == RtTest::Fleet::Squadron::Class();
    }
    EXPECT_TRUE(derived);
    EXPECT_TRUE(squadron); // nested types too
    // The core library's types are its own, not the tests'.
    Ref<scriptrt::Array<Ref<System::Type>>> core = TypeOfClass(Core().int32)->get_Assembly()->GetTypes();
    bool int32 = false;
    for (int32_t i = 0; i < core->get_Length(); ++i)
    {
        EXPECT_NE((*core)[i]->Info(), RtRefl::Derived::Class());
        int32 = int32 || (*core)[i]->Info() == Core().int32;
    }
    EXPECT_TRUE(int32);
}

TEST(ReflectionTest, GetMemberGathersMethodsPropertiesAndFieldsByNameOrPrefix)
{
    using RtRefl::Derived;
    using RtRefl::Root;
    const BindingFlags publicInstance = BindingFlags::Public | BindingFlags::Instance;
    struct Case
    {
        const ClassInfo* klass;
        const char* name;
        BindingFlags flags;
        std::vector<std::string> expected; // "Kind name", in the order returned
    };
    const Case cases[] = {
        {Derived::Class(), "Hit", publicInstance, {"MethodInfo Hit", "MethodInfo Hit"}}, // the override hides Root's
        {Derived::Class(), "Set", publicInstance, {"MethodInfo Set", "MethodInfo Set", "MethodInfo Set"}},
        {Derived::Class(), "Level", publicInstance, {"PropertyInfo Level"}},
        {Derived::Class(), "level", publicInstance | BindingFlags::IgnoreCase, {"PropertyInfo Level"}},
        {Derived::Class(), "level", publicInstance, {}},
        {Derived::Class(), "baseValue", publicInstance, {"FieldInfo baseValue"}},
        {Derived::Class(), "hidden", BindingFlags::NonPublic | BindingFlags::Instance, {}}, // private to Root
        {Root::Class(), "hidden", BindingFlags::NonPublic | BindingFlags::Instance, {"FieldInfo hidden"}},
        {Root::Class(), "Twice", publicInstance, {}},
        {Root::Class(), "Twice", BindingFlags::Public | BindingFlags::Static, {"MethodInfo Twice"}},
        {Derived::Class(), "Se*", publicInstance, {"MethodInfo Set", "MethodInfo Set", "MethodInfo Set"}},
        {Derived::Class(), "e*", publicInstance | BindingFlags::IgnoreCase, {"MethodInfo Equals", "FieldInfo extra"}},
        {Derived::Class(), "NoSuchMember", publicInstance, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto members = TypeOfClass(c.klass)->GetMember(String::FromUTF8(c.name), c.flags);
        ASSERT_TRUE(members);
        std::vector<std::string> got;
        for (int32_t i = 0; i < members->get_Length(); ++i)
            got.push_back(std::string((*members)[i]->GetClassInfo()->name) + " " + (*members)[i]->get_Name()->ToUTF8());
        EXPECT_EQ(got, c.expected);
    }
    EXPECT_EQ(ThrownClass([] { TypeOfClass(Derived::Class())->GetMember(nullptr, BindingFlags::Public); }),
              "System.ArgumentNullException");
}

namespace
{

using System::Reflection::MethodBase;
using System::Reflection::ParameterModifier;

Ref<MethodBase> ConstructorOf(const ClassInfo* k, std::initializer_list<const ClassInfo*> types)
{
    return TypeOfClass(k)->GetMethod("ctor"_s, kInstanceAny, nullptr, Types(types), nullptr);
}

TEST(MethodBaseTest, ParametersGiveTypeAndPositionButNoName)
{
    Ref<MethodBase> widen = TypeOfClass(RtRefl::Root::Class())->GetMethod("Widen"_s);
    auto parameters = widen->GetParameters();
    ASSERT_EQ(parameters->get_Length(), 2);
    const ClassInfo* expected[] = {Core().int64, Core().single};
    for (int32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        auto p = (*parameters)[i];
        EXPECT_EQ(p->get_ParameterType()->Info(), expected[i]);
        EXPECT_EQ(p->get_Position(), i);
        EXPECT_FALSE(p->get_Name());
        EXPECT_EQ(p->get_Member().object(), widen.object());
    }
    // The same parameter objects in a new array each call.
    auto again = widen->GetParameters();
    EXPECT_NE(again.object(), parameters.object());
    EXPECT_EQ((*again)[1].object(), (*parameters)[1].object());
    EXPECT_EQ(TypeOfClass(RtRefl::Root::Class())->GetMethod("Ping"_s)->GetParameters()->get_Length(), 0);

    // A by-reference parameter gives the type it refers to; its text keeps the '&'.
    auto tryParse = typeof<System::Guid>()->GetMethod("TryParse"_s);
    ASSERT_TRUE(tryParse);
    auto out = (*tryParse->GetParameters())[1];
    EXPECT_EQ(out->get_ParameterType()->Info(), System::Guid::Class());
    EXPECT_EQ(out->ToString()->ToUTF8(), "System.Guid&");

    // Constructors are MethodBase objects too.
    Ref<MethodBase> ctor = ConstructorOf(RtRefl::Counter::Class(), {Core().string, Core().int32});
    ASSERT_TRUE(ctor);
    EXPECT_TRUE(ctor->get_IsConstructor());
    EXPECT_FALSE(widen->get_IsConstructor());
    EXPECT_EQ((*ctor->GetParameters())[0]->get_ParameterType()->Info(), Core().string);
}

TEST(MethodBaseTest, InvokeMethodsStaticsAndConstructors)
{
    auto d = RtRefl::Derived::New();
    auto counter = RtRefl::Counter::New(0);
    Ref<MethodBase> widen = TypeOfClass(RtRefl::Root::Class())->GetMethod("Widen"_s);
    Ref<MethodBase> twice = TypeOfClass(RtRefl::Root::Class())->GetMethod("Twice"_s);
    Ref<MethodBase> boom = TypeOfClass(RtRefl::Root::Class())->GetMethod("Boom"_s);
    Ref<MethodBase> ctorInt = ConstructorOf(RtRefl::Counter::Class(), {Core().int32});
    Ref<MethodBase> ctorTagged = ConstructorOf(RtRefl::Counter::Class(), {Core().string, Core().int32});
    ASSERT_TRUE(ctorInt && ctorTagged);

    struct Case
    {
        const char* what;
        Ref<MethodBase> method;
        Ref<System::Object> target;
        Ref<ObjectArray> args;
        const char* thrown; // "" when the call returns
    };
    const Case cases[] = {
        {"instance, widened", widen, d, Args({Box(int32_t(2)), Box(1.5f)}), ""},
        {"static, no target", twice, nullptr, Args({Box(int32_t(4))}), ""},
        {"static, target ignored", twice, counter, Args({Box(int16_t(4))}), ""},
        {"constructor on an object", ctorInt, counter, Args({Box(int32_t(7))}), ""},
        {"too few", widen, d, Args({Box(int32_t(1))}), "System.Reflection.TargetParameterCountException"},
        {"too many", twice, nullptr, Args({Box(1), Box(2)}), "System.Reflection.TargetParameterCountException"},
        {"null array for one", twice, nullptr, nullptr, "System.Reflection.TargetParameterCountException"},
        {"wrong type", twice, nullptr, Args({"7"_s}), "System.ArgumentException"},
        {"narrowing", twice, nullptr, Args({Box(int64_t(7))}), "System.ArgumentException"},
        {"no target", widen, nullptr, Args({Box(1), Box(2.0f)}), "System.Reflection.TargetException"},
        {"foreign target", widen, counter, Args({Box(1), Box(2.0f)}), "System.Reflection.TargetException"},
        {"constructor, no target", ctorInt, nullptr, Args({Box(1)}), "System.Reflection.TargetException"},
        {"callee's own, unwrapped", boom, d, Args({Box(1)}), "System.InvalidOperationException"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThrownClass([&] { c.method->Invoke(c.target, c.args); }), c.thrown) << c.what;

    EXPECT_EQ(Unbox<double>(widen->Invoke(d, Args({Box(int32_t(2)), Box(1.5f)}))), 3.5);
    EXPECT_EQ(Unbox<int32_t>(twice->Invoke(nullptr, Args({Box(int32_t(21))}))), 42);
    // A constructor runs on the object it is given and returns nothing.
    EXPECT_FALSE(ctorTagged->Invoke(counter, Args({"north"_s, Box(int32_t(3))})));
    EXPECT_EQ(counter->start, 3);
    EXPECT_EQ(counter->tag->ToUTF8(), "north");

    // A value type's method changes the boxed value it is called on.
    auto tally = Box(RtRefl::Tally{5});
    Ref<MethodBase> bump = TypeOfClass(RtRefl::Tally::Class())->GetMethod("Bump"_s);
    bump->Invoke(tally, Args({Box(int32_t(2))}));
    bump->Invoke(tally, Args({Box(int32_t(3))}));
    EXPECT_EQ(Unbox<RtRefl::Tally>(tally).count, 10);
    auto guid = System::Guid::Parse("00112233-4455-6677-8899-aabbccddeeff"_s);
    auto guidText = typeof<System::Guid>()->GetMethod("ToString"_s, Types({}));
    EXPECT_EQ(Cast<String>(guidText->Invoke(Box(guid), Args({})))->ToUTF8(), "00112233-4455-6677-8899-aabbccddeeff");
}

TEST(MethodBaseTest, GetMethodWithBinderTypesAndModifiers)
{
    const ClassInfo* i32 = Core().int32;
    auto counterType = TypeOfClass(RtRefl::Counter::Class());
    auto modifier = ParameterModifier{};
    modifier.ctor(1);
    modifier.set_Item(0, true);
    EXPECT_TRUE(modifier.get_Item(0));
    auto modifiers = Array<ParameterModifier>::New(1);
    (*modifiers)[0] = modifier;
    EXPECT_EQ(ThrownClass([] { ParameterModifier{}.ctor(0); }), "System.ArgumentException");
    EXPECT_EQ(ThrownClass([] { ParameterModifier{}.get_Item(0); }), "System.IndexOutOfRangeException");

    // Modifiers are passed over; exact types choose; names equal under IgnoreCase are ambiguous.
    auto mix = counterType->GetMethod("Mix"_s, kInstanceAny, nullptr, Types({i32}), modifiers);
    ASSERT_TRUE(mix);
    EXPECT_EQ(mix->get_Name()->ToUTF8(), "Mix");
    EXPECT_EQ(ThrownClass([&] {
                  counterType->GetMethod("mix"_s, kInstanceAny | BindingFlags::IgnoreCase, nullptr, Types({i32}),
                                         nullptr);
              }),
              "System.Reflection.AmbiguousMatchException");
    EXPECT_EQ(ThrownClass([&] { counterType->GetMethod("Mix"_s, kInstanceAny, nullptr, nullptr, nullptr); }),
              "System.ArgumentNullException");

    // A binder chooses among the methods of the name, flags and parameter count, whatever their types.
    auto binder = RtRefl::LastBinder::New();
    auto derived = TypeOfClass(RtRefl::Derived::Class());
    auto chosen = derived->GetMethod("Set"_s, kInstanceAny, binder, Types({Core().doubleClass}), nullptr);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(binder->offered, 2); // Set(float) and Set(String), not Set()
    EXPECT_EQ(chosen->Record()->parameters[0]->klass, Core().string);
    auto ignoring =
        counterType->GetMethod("MIX"_s, kInstanceAny | BindingFlags::IgnoreCase, binder, Types({i32}), modifiers);
    EXPECT_EQ(binder->offered, 2);
    EXPECT_EQ(ignoring->get_Name()->ToUTF8(), "mix");
    // Nothing to offer: the binder is not asked.
    EXPECT_FALSE(derived->GetMethod("Set"_s, kInstanceAny, binder, Types({i32, i32, i32}), nullptr));
    EXPECT_EQ(binder->calls, 2);
}

TEST(MethodBaseTest, TypeHandlesLeadBackToTheirTypes)
{
    for (const ClassInfo* k :
         {RtRefl::Derived::Class(), Core().int32, Core().string, RtRefl::Tally::Class(), ClassOf<Array<Ref<String>>>()})
    {
        SCOPED_TRACE(k->name);
        System::RuntimeTypeHandle handle = TypeOfClass(k)->get_TypeHandle();
        EXPECT_NE(handle.get_Value(), 0);
        EXPECT_EQ(Type::GetTypeFromHandle(handle).object(), TypeOfClass(k).object());
    }
    EXPECT_FALSE(Type::GetTypeFromHandle(System::RuntimeTypeHandle{}));
    int32_t notARecord[64] = {};
    EXPECT_FALSE(Type::GetTypeFromHandle(System::RuntimeTypeHandle{reinterpret_cast<intptr_t>(notARecord)}));
    // Through reflection, as compiled code reaches it.
    auto fromHandle = typeof<Type>()->GetMethod("GetTypeFromHandle"_s);
    ASSERT_TRUE(fromHandle);
    auto boxed = Box(TypeOfClass(RtRefl::Counter::Class())->get_TypeHandle());
    EXPECT_EQ(fromHandle->Invoke(nullptr, Args({boxed})).object(), TypeOfClass(RtRefl::Counter::Class()).object());
}

TEST(MethodBaseTest, InvokeMemberWithModifiersCultureAndNamedParameters)
{
    auto d = RtRefl::Derived::New();
    auto t = TypeOfClass(RtRefl::Derived::Class());
    auto counterType = TypeOfClass(RtRefl::Counter::Class());
    auto invariant = System::Globalization::CultureInfo::get_InvariantCulture();
    auto noNames = Array<Ref<String>>::New(0);
    auto call = [&](Ref<Type> type, const char* name, int32_t flags, Ref<System::Object> target,
                    Ref<ObjectArray> args) {
        return type->InvokeMember(name ? String::FromUTF8(name) : nullptr, BindingFlags(flags), nullptr, target, args,
                                  nullptr, invariant, noNames);
    };
    constexpr int32_t kInvoke = 256 | 52, kGetField = 1024 | 52, kSetField = 2048 | 52, kGetProperty = 4096 | 52,
                      kSetProperty = 8192 | 52, kCreate = 512 | 52, kStaticInvoke = 256 | 8 | 16;

    EXPECT_EQ(Unbox<int32_t>(call(t, "Set", kInvoke, d, Args({Box(int32_t(5))}))), 2);
    auto root = TypeOfClass(RtRefl::Root::Class());
    EXPECT_EQ(Unbox<int32_t>(call(root, "Twice", kStaticInvoke, nullptr, Args({Box(int32_t(8))}))), 16);
    // A base's static is not reached from a subclass without FlattenHierarchy.
    EXPECT_EQ(ThrownClass([&] { call(t, "Twice", kStaticInvoke, nullptr, Args({Box(int32_t(8))})); }),
              "System.MissingMethodException");
    EXPECT_EQ(Unbox<int32_t>(call(t, "Twice", kStaticInvoke | 64, nullptr, Args({Box(int32_t(8))}))), 16);
    EXPECT_FALSE(call(t, "baseValue", kSetField, d, Args({Box(int16_t(9))})));
    EXPECT_EQ(Unbox<int32_t>(call(t, "baseValue", kGetField, d, nullptr)), 9);
    call(t, "Level", kSetProperty, d, Args({Box(int32_t(11))}));
    EXPECT_EQ(Unbox<int32_t>(call(t, "Level", kGetProperty, d, Args({}))), 11);

    // CreateInstance: the parameterless chain without arguments, else the constructor that takes them.
    EXPECT_EQ(Cast<RtRefl::Derived>(call(t, nullptr, kCreate, nullptr, nullptr))->order, 12);
    auto made = Cast<RtRefl::Counter>(call(counterType, nullptr, kCreate, nullptr, Args({Box(int16_t(4))})));
    EXPECT_EQ(made->start, 4);
    made = Cast<RtRefl::Counter>(call(counterType, nullptr, kCreate, nullptr, Args({"east"_s, Box(int32_t(2))})));
    EXPECT_EQ(made->tag->ToUTF8(), "east");
    EXPECT_EQ(made->start, 2);
    // A value type's constructor runs on a fresh box, which is the result.
    auto guid =
        call(typeof<System::Guid>(), nullptr, kCreate, nullptr, Args({"00112233-4455-6677-8899-aabbccddeeff"_s}));
    EXPECT_EQ(Unbox<System::Guid>(guid).ToString()->ToUTF8(), "00112233-4455-6677-8899-aabbccddeeff");

    struct Bad
    {
        const char* what;
        std::function<void()> call;
        const char* thrown;
    };
    auto named = Array<Ref<String>>::New(1);
    (*named)[0] = "n"_s;
    const Bad bad[] = {
        {"no such method", [&] { call(t, "Nothing", kInvoke, d, nullptr); }, "System.MissingMethodException"},
        {"no such field", [&] { call(t, "nothing", kGetField, d, nullptr); }, "System.MissingFieldException"},
        {"no constructor takes it", [&] { call(counterType, nullptr, kCreate, nullptr, Args({Box(1.5)})); },
         "System.MissingMethodException"},
        {"abstract class", [&] { call(TypeOfClass(RtRefl::Shape::Class()), nullptr, kCreate, nullptr, nullptr); },
         "System.MissingMethodException"},
        {"instance method, no target", [&] { call(t, "Ping", kInvoke, nullptr, nullptr); },
         "System.Reflection.TargetException"},
        {"no operation", [&] { call(t, "Ping", 52, d, nullptr); }, "System.ArgumentException"},
        {"get and set field", [&] { call(t, "ratio", kGetField | kSetField, d, nullptr); }, "System.ArgumentException"},
        {"get and set property", [&] { call(t, "Level", kGetProperty | kSetProperty, d, nullptr); },
         "System.ArgumentException"},
        {"create and invoke", [&] { call(t, "Ping", kCreate | kInvoke, d, nullptr); }, "System.ArgumentException"},
        {"arguments to a field read", [&] { call(t, "ratio", kGetField, d, Args({Box(1)})); },
         "System.ArgumentException"},
        {"null name", [&] { call(t, nullptr, kInvoke, d, nullptr); }, "System.ArgumentNullException"},
        {"named parameters",
         [&] { t->InvokeMember("Set"_s, BindingFlags(kInvoke), nullptr, d, Args({Box(1)}), nullptr, nullptr, named); },
         "System.NotSupportedException"},
        {"more names than arguments",
         [&] { t->InvokeMember("Ping"_s, BindingFlags(kInvoke), nullptr, d, nullptr, nullptr, nullptr, named); },
         "System.ArgumentException"},
        {"a binder",
         [&] {
             t->InvokeMember("Ping"_s, BindingFlags(kInvoke), RtRefl::LastBinder::New(), d, nullptr, nullptr, nullptr,
                             nullptr);
         },
         "System.NotSupportedException"},
    };
    for (const Bad& b : bad)
        EXPECT_EQ(ThrownClass(b.call), b.thrown) << b.what;
}

} // namespace
