// Metadata: lookups, hierarchy, flags, fields and offsets, method search, attributes, layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TestClasses.h"
#include "scriptrt/Embedding.h"

using namespace scriptrt;
using namespace RtTest;

namespace
{

const Image* TestImage()
{
    return ImageFromName("RuntimeTests");
}
const ClassInfo* Find(const char* ns, const char* name)
{
    return ClassFromName(TestImage(), ns, name);
}

} // namespace

TEST(ClassInfo, ImagesAndLookupsByName)
{
    ASSERT_NE(TestImage(), nullptr);
    EXPECT_STREQ(TestImage()->name, "RuntimeTests.dll");
    EXPECT_EQ(ImageFromName("RuntimeTests.dll"), TestImage());
    EXPECT_EQ(ImageFromName("mscorlib"), GetCorlibImage());
    EXPECT_STREQ(GetCorlibImage()->name, "mscorlib.dll");
    EXPECT_EQ(ImageFromName("Missing.dll"), nullptr);

    EXPECT_EQ(Find("RtTest", "Ship"), Ship::Class());
    EXPECT_EQ(Find("RtTest", "Fleet/Squadron"), Fleet::Squadron::Class());
    EXPECT_EQ(Find("RtTest", "Squadron"), nullptr);
    EXPECT_EQ(Find("", "Ship"), nullptr);
    EXPECT_EQ(Find("RtTest", "Stance"), ClassOf<Stance>());
    EXPECT_EQ(ClassFromName(GetCorlibImage(), "System", "Int32"), Core().int32);
    EXPECT_EQ(ClassFromName(GetCorlibImage(), "System", "String"), Core().string);
    EXPECT_EQ(ClassFromName(GetCorlibImage(), "System", "Object"), System::Object::Class());
    EXPECT_EQ(ClassFromName(GetCorlibImage(), "RtTest", "Ship"), nullptr); // wrong image

    EXPECT_STREQ(ClassGetName(Ship::Class()), "Ship");
    EXPECT_STREQ(ClassGetNamespace(Ship::Class()), "RtTest");
    EXPECT_STREQ(ClassGetFullName(Fleet::Squadron::Class()), "RtTest.Fleet/Squadron");
    EXPECT_STREQ(ClassGetAssemblyName(Ship::Class()), "RuntimeTests");
    EXPECT_EQ(ClassGetImage(Core().int32), GetCorlibImage());
}

TEST(ClassInfo, HierarchyAndInterfaces)
{
    EXPECT_EQ(ClassGetParent(Cruiser::Class()), Ship::Class());
    EXPECT_EQ(ClassGetParent(Unit::Class()), System::Object::Class());
    EXPECT_EQ(ClassGetParent(System::Object::Class()), nullptr);
    EXPECT_EQ(ClassGetParent(ClassOf<Point>()), Core().valueType);
    EXPECT_EQ(ClassGetParent(ClassOf<Stance>()), Core().enumClass);
    EXPECT_EQ(ClassGetDeclaringType(Fleet::Squadron::Class()), Fleet::Class());
    EXPECT_EQ(ClassGetDeclaringType(Fleet::Class()), nullptr);
    const ClassInfo* nested[4];
    ASSERT_EQ(ClassGetNestedTypes(Fleet::Class(), nested, 4), 2u);
    EXPECT_EQ(nested[0], Fleet::Squadron::Class());
    EXPECT_EQ(nested[1], ClassOf<Fleet::Order>());
    EXPECT_EQ(Find("RtTest", "Fleet/Order"), ClassOf<Fleet::Order>());
    EXPECT_EQ(ClassGetDeclaringType(ClassOf<Fleet::Order>()), Fleet::Class());
    EXPECT_STREQ(ClassGetFullName(ClassOf<Fleet::Order>()), "RtTest.Fleet/Order");
    EXPECT_STREQ(EnumNameOf(ClassOf<Fleet::Order>(), 3), "Advance");

    struct Case
    {
        const ClassInfo* klass;
        const ClassInfo* other;
        bool subclass;
        bool parent;
    };
    const Case cases[] = {
        {Cruiser::Class(), Cruiser::Class(), true, false},
        {Cruiser::Class(), Ship::Class(), true, true},
        {Cruiser::Class(), System::Object::Class(), true, true},
        {Ship::Class(), Cruiser::Class(), false, false},
        {Ship::Class(), IArmored::Class(), true, false},
        {Ship::Class(), IDamageable::Class(), true, false},    // through IArmored
        {Cruiser::Class(), IDamageable::Class(), true, false}, // inherited
        {Ship::Class(), INamed::Class(), false, false},
        {Unit::Class(), IDamageable::Class(), false, false},
        {Core().int32, Core().valueType, true, true},
        {ClassOf<Stance>(), Core().enumClass, true, true},
        {Fleet::Class(), Unit::Class(), false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsSubclassOf(c.klass, c.other), c.subclass) << c.klass->name << " / " << c.other->name;
        EXPECT_EQ(HasParent(c.klass, c.other), c.parent) << c.klass->name << " / " << c.other->name;
    }
    EXPECT_FALSE(IsSubclassOf(nullptr, Unit::Class()));
}

TEST(ClassInfo, FlagsKindsAndSizes)
{
    EXPECT_TRUE(ClassIsValueType(ClassOf<Point>()));
    EXPECT_TRUE(ClassIsValueType(Core().doubleClass));
    EXPECT_FALSE(ClassIsValueType(Core().valueType));
    EXPECT_TRUE(ClassIsEnum(ClassOf<Stance>()));
    EXPECT_TRUE(ClassIsInterface(INamed::Class()));
    EXPECT_TRUE(ClassIsAbstract(INamed::Class()));
    EXPECT_FALSE(ClassIsAbstract(Unit::Class()));
    EXPECT_EQ(ClassGetFlags(Unit::Class()) & kTypeSerializable, kTypeSerializable);
    EXPECT_EQ(ClassGetFlags(Ship::Class()) & kTypeSerializable, 0u);
    EXPECT_EQ(ClassGetFlags(ClassOf<Point>()) & (kTypeSerializable | kTypeSealed), kTypeSerializable | kTypeSealed);
    EXPECT_EQ(ClassGetFlags(Fleet::Squadron::Class()) & kTypeVisibilityMask, uint32_t(kTypeNestedPublic));
    EXPECT_EQ(ClassGetFlags(INamed::Class()) & kTypeInterface, kTypeInterface);

    EXPECT_EQ(ClassGetInstanceSize(Unit::Class()), sizeof(Unit));
    EXPECT_EQ(ClassGetInstanceSize(Cruiser::Class()), sizeof(Cruiser));
    EXPECT_EQ(ClassGetInstanceSize(ClassOf<Point>()), 16u + 8u); // boxed
    EXPECT_EQ(ClassArrayElementSize(ClassOf<Point>()), sizeof(Point));
    EXPECT_EQ(ClassArrayElementSize(Unit::Class()), 8u);
    EXPECT_EQ(ClassArrayElementSize(Core().byte), 1u);
    EXPECT_EQ(ClassArrayElementSize(ClassOf<Tiny>()), 1u);

    EXPECT_EQ(ClassGetEnumBaseType(ClassOf<Stance>())->klass, Core().int32);
    EXPECT_EQ(ClassGetEnumBaseType(ClassOf<Tiny>())->klass, Core().byte);
    EXPECT_STREQ(EnumNameOf(ClassOf<Stance>(), 4), "Attack");
    EXPECT_EQ(EnumNameOf(ClassOf<Stance>(), 5), nullptr);

    // Pointer-free classes are allocated without scanning.
    EXPECT_TRUE(ClassOf<Point>()->pointerFree);
    EXPECT_FALSE(ClassOf<Holder>()->pointerFree);
    EXPECT_TRUE(Finalizable::Class()->pointerFree);
    EXPECT_FALSE(Unit::Class()->pointerFree);
    EXPECT_FALSE(Fleet::Class()->pointerFree);
}

TEST(ClassInfo, TypeCodes)
{
    struct Case
    {
        const TypeInfo* type;
        uint32_t code;
    };
    const Case cases[] = {
        {TypeOf<bool>(), kTypeBoolean},
        {TypeOf<char16_t>(), kTypeChar},
        {TypeOf<int8_t>(), kTypeI1},
        {TypeOf<uint8_t>(), kTypeU1},
        {TypeOf<int16_t>(), kTypeI2},
        {TypeOf<uint16_t>(), kTypeU2},
        {TypeOf<int32_t>(), kTypeI4},
        {TypeOf<uint32_t>(), kTypeU4},
        {TypeOf<int64_t>(), kTypeI8},
        {TypeOf<uint64_t>(), kTypeU8},
        {TypeOf<float>(), kTypeR4},
        {TypeOf<double>(), kTypeR8},
        {TypeOf<Ref<String>>(), kTypeString},
        {TypeOf<Ref<System::Object>>(), kTypeObject},
        {TypeOf<Ref<Unit>>(), kTypeClass},
        {TypeOf<Ref<INamed>>(), kTypeClass},
        {TypeOf<Point>(), kTypeValueType},
        {TypeOf<Stance>(), kTypeValueType},
        {TypeOf<Ref<Array<float>>>(), kTypeSzArray},
        {TypeOf<Ref<Array2<int32_t>>>(), kTypeArray},
        {TypeOf<void*>(), kTypeI},
        {TypeOf<void>(), kTypeVoid},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypeGetTypeCode(c.type), c.code) << ClassGetFullName(c.type->klass);
    EXPECT_TRUE(TypeOf<Point&>()->byRef);
    EXPECT_EQ(TypeOf<Point&>()->klass, ClassOf<Point>());
    EXPECT_EQ(TypeGetClassOrElementClass(TypeOf<Ref<Array<float>>>()), Core().single);
    EXPECT_EQ(TypeGetClassOrElementClass(TypeOf<Ref<Unit>>()), Unit::Class());
    char* name = TypeGetName(TypeOf<Ref<Array<float>>>());
    EXPECT_STREQ(name, "System.Single[]");
    Free(name);
    name = TypeGetName(TypeOf<int32_t&>());
    EXPECT_STREQ(name, "System.Int32&");
    Free(name);
}

TEST(ClassInfo, FieldsInDeclarationOrderWithHeaderOffsets)
{
    struct Expect
    {
        const char* name;
        int32_t offset;
        uint16_t access;
    };
    auto check = [](const ClassInfo* k, std::initializer_list<Expect> expected) {
        const FieldInfo* fields[16];
        const uint32_t n = ClassGetFields(k, fields, 16);
        uint32_t i = 0;
        for (const Expect& e : expected)
        {
            ASSERT_LT(i, n) << k->name;
            EXPECT_STREQ(fields[i]->name, e.name);
            if (e.offset >= 0)
            {
                EXPECT_EQ(FieldGetOffset(fields[i]), e.offset) << e.name;
            }
            EXPECT_EQ(FieldGetFlags(fields[i]) & kFieldAccessMask, e.access) << e.name;
            EXPECT_EQ(FieldGetParent(fields[i]), k);
            ++i;
        }
        EXPECT_EQ(i, n) << k->name;
    };
    // Unit: the first field sits right after the 16-byte header.
    check(Unit::Class(), {{"hitPoints", 16, kFieldPublic},
                          {"name", 24, kFieldPublic},
                          {"speed", 32, kFieldPublic},
                          {"loaded", 36, kFieldPrivate},
                          {"created", -1, kFieldPublic},
                          {"label", -1, kFieldPrivate}});
    // Ship: its interface subobject follows Unit's data, then its own fields.
    check(Ship::Class(), {{"armor", 48, kFieldPublic}, {"escort", 56, kFieldPublic}});
    check(Cruiser::Class(), {{"turrets", -1, kFieldPublic}});
    // Value-type field offsets count the header of the boxed form.
    check(ClassOf<Point>(), {{"x", 16, kFieldPublic}, {"y", 20, kFieldPublic}});
    check(ClassOf<Stance>(), {{"value__", 16, kFieldPublic},
                              {"Idle", -1, kFieldPublic},
                              {"Attack", -1, kFieldPublic},
                              {"Flee", -1, kFieldPublic}});

    // Offsets agree with the C++ objects themselves.
    Ref<Cruiser> c = scriptrt::New<Cruiser>();
    auto* base = reinterpret_cast<char*>(c.get());
    EXPECT_EQ(reinterpret_cast<char*>(&c->turrets) - base, ClassGetFieldFromName(Cruiser::Class(), "turrets")->offset);
    EXPECT_EQ(reinterpret_cast<char*>(&c->escort) - base, ClassGetFieldFromName(Cruiser::Class(), "escort")->offset);
    EXPECT_EQ(reinterpret_cast<char*>(&c->hitPoints) - base, 16);
    EXPECT_EQ(c->GetClassInfo(), Cruiser::Class());
    EXPECT_EQ(*reinterpret_cast<const ClassInfo**>(base + 8), Cruiser::Class()); // header word 1

    // Lookup through bases; statics; flags from markers; types.
    const FieldInfo* hp = ClassGetFieldFromName(Cruiser::Class(), "hitPoints");
    ASSERT_NE(hp, nullptr);
    EXPECT_EQ(hp->parent, Unit::Class());
    EXPECT_EQ(ClassGetFieldFromName(Cruiser::Class(), "missing"), nullptr);
    EXPECT_EQ(FieldGetType(hp)->klass, Core().int32);
    EXPECT_EQ(FieldGetFlags(ClassGetFieldFromName(Unit::Class(), "name")) & kFieldNotSerialized, kFieldNotSerialized);
    const FieldInfo* created = ClassGetFieldFromName(Unit::Class(), "created");
    EXPECT_TRUE(created->IsStatic());
    Unit::S().created = 77;
    EXPECT_EQ(*static_cast<int32_t*>(created->staticAddress()), 77);
    EXPECT_EQ(FieldGetType(ClassGetFieldFromName(Fleet::Class(), "stance"))->klass, ClassOf<Stance>());
    EXPECT_EQ(FieldGetType(ClassGetFieldFromName(Fleet::Class(), "units"))->code, kTypeSzArray);
}

TEST(ClassInfo, EveryRegisteredClassTilesItsObject)
{
    int checked = 0;
    for (const ClassInfo* k : AllClasses())
    {
        if (k->image && strcmp(k->image->name, "LayoutProbe.dll") == 0)
            continue;
        EXPECT_EQ(k->layoutProblem, nullptr) << k->layoutProblem;
        ++checked;
    }
    EXPECT_GT(checked, 30);
}

TEST(ClassInfo, LayoutCheckFindsAnUnregisteredField)
{
    const ClassInfo* probe = ClassFromName(ImageFromName("LayoutProbe"), "Probe", "MissingField");
    ASSERT_NE(probe, nullptr);
    ASSERT_NE(probe->layoutProblem, nullptr);
    EXPECT_NE(std::string(probe->layoutProblem).find("not registered"), std::string::npos) << probe->layoutProblem;
    EXPECT_FALSE(probe->pointerFree); // an unknown field may hold a reference: scan it
}

TEST(ClassInfo, MethodSearchTable)
{
    const ClassInfo* base = SearchBase::Class();
    const ClassInfo* derived = SearchDerived::Class();
    struct Case
    {
        const ClassInfo* klass;
        const char* name;
        int count;
        int flags;
        const ClassInfo* foundIn; // null: not found
        int params;
        bool isStatic;
    };
    const Case cases[] = {
        {derived, "OnlyBase", -1, 0, base, 0, false}, // base walk
        {derived, "OnlyBase", -1, kSearchThisClassOnly, nullptr, 0, false},
        {derived, "OnlyBase", 1, 0, nullptr, 0, false}, // count must match
        {derived, "Mixed", -1, 0, derived, 0, true},    // first in order
        {derived, "Mixed", 1, 0, base, 1, false},       // count 1 only in the base
        {derived, "Mixed", 2, 0, derived, 2, false},
        {derived, "Mixed", -1, kSearchInstanceOnly, derived, 2, false},
        {derived, "Mixed", -1, kSearchStaticOnly, derived, 0, true},
        {derived, "Mixed", -1, kSearchInstanceOnly | kSearchNoParameters, nullptr, 0, false},
        {derived, "Mixed", -1, kSearchStaticOnly | kSearchNoParameters, derived, 0, true},
        {derived, "Generic", -1, 0, derived, 0, false}, // the generic definition is skipped
        {derived, "Generic", 1, 0, nullptr, 0, false},
        {derived, "Shared", 0, 0, derived, 0, false}, // definition with 0 parameters skipped too
        {derived, "Shared", 1, 0, base, 1, false},
        {derived, "Shared", 1, kSearchThisClassOnly, nullptr, 0, false},
        {derived, "Later", -1, kSearchInstanceOnly, base, 0, false}, // static in derived rejected, base instance found
        {derived, "Later", -1, kSearchInstanceOnly | kSearchThisClassOnly, nullptr, 0, false},
        {derived, "Later", -1, 0, derived, 1, true},
        {derived, "StaticZero", 0, kSearchNoParameters, base, 0, true},
        {derived, "StaticZero", -1, kSearchInstanceOnly, nullptr, 0, false},
        {derived, "Missing", -1, 0, nullptr, 0, false},
        {derived, "mixed", -1, 0, nullptr, 0, false},                   // byte-wise names
        {derived, "ToString", 0, 0, System::Object::Class(), 0, false}, // up to the root
    };
    for (const Case& c : cases)
    {
        const MethodInfo* m = FindMethodWithFlags(c.klass, c.name, c.count, c.flags);
        SCOPED_TRACE(std::string(c.name) + " count " + std::to_string(c.count) + " flags " + std::to_string(c.flags));
        if (!c.foundIn)
        {
            EXPECT_EQ(m, nullptr);
            continue;
        }
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(MethodGetClass(m), c.foundIn);
        EXPECT_EQ(int(MethodGetParamCount(m)), c.params);
        EXPECT_EQ(!MethodIsInstance(m), c.isStatic);
        EXPECT_FALSE(m->genericDefinition);
    }
    EXPECT_EQ(ClassFindMethod(derived, "Mixed", 1), FindMethodWithFlags(derived, "Mixed", 1, 0));
    EXPECT_EQ(FindMethodInHierarchy(nullptr, "Mixed", 0), nullptr);
    EXPECT_EQ(MethodGetClass(FindMethodInHierarchy(derived, "OnlyBase", 0)), base);
    EXPECT_EQ(FindMethodInHierarchy(derived, "OnlyBase", kSearchThisClassOnly), nullptr);
    // Upwards: each level alone, stopping at the stop class.
    EXPECT_EQ(MethodGetClass(FindMethodUpwards("OnlyBase", derived, System::Object::Class())), base);
    EXPECT_EQ(FindMethodUpwards("OnlyBase", derived, base), nullptr);
    EXPECT_EQ(FindMethodUpwards("ToString", derived, System::Object::Class()), nullptr);
}

TEST(ClassInfo, MethodsSignaturesAndCallbacks)
{
    const MethodInfo* methods[32];
    const uint32_t n = ClassGetMethods(Unit::Class(), methods, 32);
    std::string names;
    for (uint32_t i = 0; i < n; ++i)
        names += std::string(methods[i]->name) + " ";
    // Explicit members first, then the managed constructor and the engine callbacks Unit declares.
    EXPECT_EQ(names, "Fire get_Power set_Power .ctor Update Awake ");
    // Ship declares its own Update and a message; Cruiser declares neither.
    EXPECT_EQ(MethodGetClass(FindMethodWithFlags(Ship::Class(), "Update", 0, 0)), Ship::Class());
    EXPECT_EQ(MethodGetClass(FindMethodWithFlags(Cruiser::Class(), "Update", 0, 0)), Ship::Class());
    const MethodInfo* hit = FindMethodWithFlags(Ship::Class(), "OnCollisionEnter", 1, kSearchThisClassOnly);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(MethodGetParamType(hit, 0)->klass, System::Object::Class());
    EXPECT_EQ(MethodGetParamType(hit, 1), nullptr);
    EXPECT_EQ(MethodGetReturnType(hit)->klass, Core().voidClass);
    EXPECT_EQ(FindMethodWithFlags(Cruiser::Class(), "Awake", 0, kSearchThisClassOnly), nullptr);

    const PropertyInfo* power = ClassGetProperty(Ship::Class(), "Power");
    ASSERT_NE(power, nullptr);
    EXPECT_STREQ(power->getter->name, "get_Power");
    EXPECT_STREQ(power->setter->name, "set_Power");
    EXPECT_EQ(MethodGetReturnType(power->getter)->klass, Core().int32);
    EXPECT_EQ(power->getter->flags & kMethodSpecialName, kMethodSpecialName);
    const PropertyInfo* length = ClassGetProperty(Core().string, "Length");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->setter, nullptr);
}

TEST(ClassInfo, AttributesOnClassesFieldsAndMethods)
{
    EXPECT_TRUE(ClassHasAttribute(Unit::Class(), NoteAttribute::Class()));
    EXPECT_TRUE(ClassHasAttribute(Unit::Class(), System::Attribute::Class())); // by base class
    EXPECT_FALSE(ClassHasAttribute(Ship::Class(), NoteAttribute::Class()));
    auto* note = static_cast<NoteAttribute*>(ClassGetAttribute(Unit::Class(), NoteAttribute::Class()));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text == u"unit");
    EXPECT_EQ(ClassGetAttribute(Unit::Class(), NoteAttribute::Class()), note); // built once

    const FieldInfo* hp = ClassGetFieldFromName(Unit::Class(), "hitPoints");
    auto* fieldNote = static_cast<NoteAttribute*>(FieldGetAttribute(hp, NoteAttribute::Class()));
    ASSERT_NE(fieldNote, nullptr);
    EXPECT_TRUE(fieldNote->text == u"hp");
    EXPECT_EQ(fieldNote->number, 7);
    EXPECT_FALSE(FieldHasAttribute(hp, MarkerAttribute::Class()));
    EXPECT_TRUE(FieldHasAttribute(ClassGetFieldFromName(Unit::Class(), "loaded"), MarkerAttribute::Class()));
    EXPECT_TRUE(MethodHasAttribute(FindMethodWithFlags(Unit::Class(), "Fire", 0, 0), MarkerAttribute::Class()));
    EXPECT_FALSE(MethodHasAttribute(FindMethodWithFlags(Unit::Class(), "Update", 0, 0), MarkerAttribute::Class()));
}

TEST(ClassInfo, ConstructorsRunRootToLeaf)
{
    CtorLog::count = 0;
    Ref<Cruiser> c = Cruiser::New();
    EXPECT_STREQ(CtorLog::order, "USC");
    EXPECT_EQ(c->hitPoints, 10);
    EXPECT_EQ(c->armor, 2.5);
    EXPECT_EQ(c->turrets, 4);

    // New alone runs no constructor: default member initialisers only.
    CtorLog::count = 0;
    CtorLog::order[0] = 0;
    Ref<Cruiser> raw = scriptrt::New<Cruiser>();
    EXPECT_STREQ(CtorLog::order, "");
    EXPECT_EQ(raw->hitPoints, 100);
    EXPECT_EQ(raw->armor, 0.0);
    ObjectRunConstructor(raw.object());
    EXPECT_STREQ(CtorLog::order, "USC");

    // A level without ctor() is skipped; ctor(args) runs the base chain first.
    CtorLog::count = 0;
    Ref<Frigate> f = Frigate::New();
    EXPECT_FALSE(f == nullptr);
    EXPECT_STREQ(CtorLog::order, "US");
    Ref<Unit> named = Unit::New("Kestrel"_s);
    EXPECT_EQ(named->hitPoints, 20);
    EXPECT_TRUE(named->name == u"Kestrel");

    // The embedding's allocation: class from a record, no constructor.
    System::Object* o = ObjectNew(Ship::Class());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(ObjectGetClass(o), Ship::Class());
    EXPECT_EQ(static_cast<Ship*>(o)->hitPoints, 100);
    EXPECT_EQ(static_cast<Ship*>(o)->TakeDamage(30), 70); // a real C++ object with its vtable
    EXPECT_EQ(ObjectNew(INamed::Class()), nullptr);
    EXPECT_EQ(ObjectNew(nullptr), nullptr);
}

TEST(ClassInfo, TypeObjectsBothWays)
{
    Ref<System::Type> t = typeof<Ship>();
    ASSERT_TRUE(t);
    EXPECT_EQ(t.get(), ClassGetTypeObject(Ship::Class()));
    EXPECT_EQ(ClassFromTypeObject(t.object()), Ship::Class());
    EXPECT_EQ(ClassFromTypeObject(nullptr), nullptr);
    EXPECT_EQ(ClassGetTypeObject(nullptr), nullptr);
    EXPECT_TRUE(t->get_FullName() == u"RtTest.Ship");
    EXPECT_TRUE(t->get_BaseType()->get_Name() == u"Unit");
    EXPECT_TRUE(typeof<IDamageable>()->IsAssignableFrom(t));
    Ref<Ship> s = scriptrt::New<Ship>();
    EXPECT_EQ(s->GetType().get(), t.get());
}
