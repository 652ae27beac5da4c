// Records cloned with their game object: a holder behaviour carries one record of every class of
// the assembly, every value field changed from its default and engine objects put into its engine
// fields; the clone must hold equal values in new records down to the engine's serialization
// depth, and share the engine objects. The image's layout self-check covers every class.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Game/ScriptAssembly/Tests/Support/RecordHolder.h"
#include "ScriptAPI/Object.h"
#include "scriptrt/Class.h"
#include "scriptrt/Reflect.h"

namespace
{
using namespace Game::ScriptAssembly;
using ScriptAssemblyTests::RecordHolder;
using scriptrt::ClassInfo;
using scriptrt::FieldInfo;

// Fields at this depth and below that hold a class or a list are not stored (the holder's own
// fields sit at depth 0).
constexpr int kStoredDepth = 8;

struct Engines
{
    Ref<Texture2D> texture;
    Ref<GameObject> gameObject;
};

bool IsEngineObject(const ClassInfo* k)
{
    return scriptrt::IsSubclassOf(k, QuellinEngine::Object::Class());
}

bool IsList(const ClassInfo* k)
{
    return k->genericDefinitionClass && std::strcmp(k->genericDefinitionClass->name, "List`1") == 0;
}

const FieldInfo* FieldNamed(const ClassInfo* k, const char* name)
{
    for (const FieldInfo& f : k->fields)
        if (std::strcmp(f.name, name) == 0)
            return &f;
    return nullptr;
}

template<class T>
T& At(System::Object* o, const FieldInfo& f)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(o) + f.offset);
}

// Every instance field of a record, its base classes' first.
template<class Visit>
void ForFields(const ClassInfo* k, Visit visit)
{
    if (k->parent && k->parent != System::Object::Class() && !IsEngineObject(k->parent))
        ForFields(k->parent, visit);
    for (const FieldInfo& f : k->fields)
        if (!f.IsStatic())
            visit(f);
}

void Change(System::Object* record, int depth, const Engines& engines);

// A value changed from its default: numbers moved, flags flipped, each float of a structure moved.
void ChangeValue(void* at, const scriptrt::TypeInfo* type, uint32_t size)
{
    switch (type->code)
    {
        case scriptrt::kTypeBoolean: *static_cast<bool*>(at) = !*static_cast<bool*>(at); break;
        case scriptrt::kTypeI4: *static_cast<int32_t*>(at) += 7; break;
        case scriptrt::kTypeU1: *static_cast<uint8_t*>(at) += 3; break;
        case scriptrt::kTypeR4: *static_cast<float*>(at) += 0.5f; break;
        case scriptrt::kTypeR8: *static_cast<double*>(at) += 0.5; break;
        case scriptrt::kTypeValueType:
            for (uint32_t i = 0; i + 4 <= size; i += 4)
                *reinterpret_cast<float*>(static_cast<char*>(at) + i) += 0.25f;
            break;
        default: break;
    }
}

void ChangeReference(Ref<System::Object>& slot, const ClassInfo* declared, int depth, const Engines& engines)
{
    if (declared == System::String::Class())
    {
        slot = "changed"_s;
        return;
    }
    if (IsEngineObject(declared))
    {
        if (scriptrt::IsSubclassOf(Texture2D::Class(), declared))
            slot = engines.texture;
        else if (scriptrt::IsSubclassOf(GameObject::Class(), declared))
            slot = engines.gameObject;
        else if (scriptrt::IsSubclassOf(Transform::Class(), declared))
            slot = engines.gameObject->get_transform();
        return;
    }
    if (!slot.object() || depth >= kStoredDepth)
        return;
    System::Object* value = slot.object();
    if (declared == AnimationCurve::Class())
    {
        scriptrt::Cast<AnimationCurve>(slot)->AddKey(0.3f, 0.7f);
        return;
    }
    const ClassInfo* k = value->GetClassInfo();
    if (k->IsArray() || IsList(k))
    {
        System::Array* items =
            k->IsArray()
                ? static_cast<System::Array*>(value)
                : static_cast<System::Array*>(At<Ref<System::Object>>(value, *FieldNamed(k, "_items")).object());
        const int32_t count = k->IsArray() ? items->get_Length() : At<int32_t>(value, *FieldNamed(k, "_size"));
        if (!items || items->get_Rank() != 1)
            return;
        const ClassInfo* element = items->ElementClass();
        for (int32_t i = 0; i < count; ++i)
        {
            void* at = items->ElementAddress(i);
            if (element->IsValueType())
                ChangeValue(at, &element->type, items->ElementSize());
            else
                ChangeReference(*static_cast<Ref<System::Object>*>(at), element, depth + 1, engines);
        }
        return;
    }
    Change(value, depth + 1, engines);
}

void Change(System::Object* record, int depth, const Engines& engines)
{
    ForFields(record->GetClassInfo(), [&](const FieldInfo& f) {
        void* at = reinterpret_cast<char*>(record) + f.offset;
        if (f.type->klass->IsValueType())
            ChangeValue(at, f.type, f.size);
        else
            ChangeReference(*static_cast<Ref<System::Object>*>(at), f.type->klass, depth, engines);
    });
}

void ExpectSame(System::Object* a, System::Object* b, const ClassInfo* declared, int depth, const std::string& path);

void ExpectSameValue(void* a, void* b, uint32_t size, const std::string& path)
{
    EXPECT_EQ(std::memcmp(a, b, size), 0) << path;
}

void ExpectSameFields(System::Object* a, System::Object* b, int depth, const std::string& path)
{
    ForFields(a->GetClassInfo(), [&](const FieldInfo& f) {
        const std::string at = path + "." + f.name;
        if (f.type->klass->IsValueType())
            ExpectSameValue(reinterpret_cast<char*>(a) + f.offset, reinterpret_cast<char*>(b) + f.offset, f.size, at);
        else
            ExpectSame(At<Ref<System::Object>>(a, f).object(), At<Ref<System::Object>>(b, f).object(), f.type->klass,
                       depth, at);
    });
}

void ExpectSame(System::Object* a, System::Object* b, const ClassInfo* declared, int depth, const std::string& path)
{
    if (declared == System::String::Class())
    {
        if (a)
        {
            EXPECT_TRUE(scriptrt::StringEquals(static_cast<System::String*>(a), static_cast<System::String*>(b)))
                << path;
        }
        return;
    }
    if (IsEngineObject(declared))
    {
        EXPECT_EQ(a, b) << path << ": engine objects are shared";
        return;
    }
    if (!a || depth >= kStoredDepth)
        return;
    ASSERT_NE(b, nullptr) << path;
    EXPECT_NE(a, b) << path << ": a record of the clone is its own";
    const ClassInfo* k = a->GetClassInfo();
    if (declared == AnimationCurve::Class())
    {
        Ref<Array<Keyframe>> keysA = static_cast<AnimationCurve*>(a)->get_keys();
        Ref<Array<Keyframe>> keysB = static_cast<AnimationCurve*>(b)->get_keys();
        ASSERT_EQ(keysA->get_Length(), keysB->get_Length()) << path;
        ExpectSameValue(keysA->data(), keysB->data(), sizeof(Keyframe) * keysA->get_Length(), path);
        return;
    }
    if (k->IsArray() || IsList(k))
    {
        auto* itemsA = k->IsArray()
                           ? static_cast<System::Array*>(a)
                           : static_cast<System::Array*>(At<Ref<System::Object>>(a, *FieldNamed(k, "_items")).object());
        const ClassInfo* kb = b->GetClassInfo();
        auto* itemsB =
            kb->IsArray() ? static_cast<System::Array*>(b)
                          : static_cast<System::Array*>(At<Ref<System::Object>>(b, *FieldNamed(kb, "_items")).object());
        const int32_t countA = k->IsArray() ? itemsA->get_Length() : At<int32_t>(a, *FieldNamed(k, "_size"));
        const int32_t countB = kb->IsArray() ? itemsB->get_Length() : At<int32_t>(b, *FieldNamed(kb, "_size"));
        if (itemsA && itemsA->get_Rank() != 1)
            return; // not a stored field type
        ASSERT_EQ(countA, countB) << path;
        const ClassInfo* element = itemsA ? itemsA->ElementClass() : nullptr;
        for (int32_t i = 0; i < countA; ++i)
        {
            const std::string at = path + "[" + std::to_string(i) + "]";
            if (element->IsValueType())
                ExpectSameValue(itemsA->ElementAddress(i), itemsB->ElementAddress(i), itemsA->ElementSize(), at);
            else
                ExpectSame(static_cast<Ref<System::Object>*>(itemsA->ElementAddress(i))->object(),
                           static_cast<Ref<System::Object>*>(itemsB->ElementAddress(i))->object(), element, depth + 1,
                           at);
        }
        return;
    }
    ExpectSameFields(a, b, depth + 1, path);
}

TEST(RecordHolder, ACloneHoldsEqualRecordsOfItsOwnAndSharesTheEngineObjects)
{
    Ref<GameObject> original = GameObject::New("Records"_s);
    Ref<RecordHolder> holder = original->AddComponent<RecordHolder>();
    holder->Fill();
    Engines engines{Texture2D::New(2, 2), GameObject::New("Prefab"_s)};
    Change(holder.object(), 0, engines);
    // Items in an item: the nesting a clone stops at the depth limit.
    Ref<ObjectItem> item = holder->theObjectItem;
    for (int i = 0; i < 10; ++i)
    {
        Ref<ObjectItem> child = ObjectItem::New();
        child->maxCount = 100 + i;
        item->childEntries->Add(child);
        item = child;
    }

    Ref<GameObject> copy = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(original));
    Ref<RecordHolder> cloned = copy->GetComponent<RecordHolder>();
    ASSERT_TRUE(cloned);
    ExpectSameFields(holder.object(), cloned.object(), 0, "holder");
    // The walk changed what it compares.
    EXPECT_EQ(cloned->theTerrainCurve->viewSize, 256.5f);
    EXPECT_EQ(cloned->theTerrainTile->treeDistance, 20000.5f);
    EXPECT_EQ(cloned->theObjectItem->prefab.object(), engines.gameObject.object());
    EXPECT_EQ(cloned->theImageInput->textures->get_Item(0).object(), engines.texture.object());

    // Below the limit the items in an item are cut off.
    Ref<ObjectItem> deep = cloned->theObjectItem;
    int levels = 0;
    while (deep && deep->childEntries && deep->childEntries->get_Count() > 0)
    {
        deep = deep->childEntries->get_Item(0);
        ++levels;
    }
    EXPECT_GT(levels, 2);
    EXPECT_LT(levels, 10);
    QuellinEngine::Object::DestroyImmediate(copy);
    QuellinEngine::Object::DestroyImmediate(original);
    QuellinEngine::Object::DestroyImmediate(engines.gameObject);
}

TEST(RecordHolder, EveryClassOfTheAssemblyTilesItsObject)
{
    const scriptrt::Image* image = scriptrt::ImageFromName("GameScriptAssembly");
    ASSERT_NE(image, nullptr);
    int checked = 0;
    for (const ClassInfo* k : scriptrt::AllClasses())
    {
        if (k->image != image)
            continue;
        EXPECT_EQ(k->layoutProblem, nullptr) << scriptrt::ClassGetFullName(k) << ": " << k->layoutProblem;
        EXPECT_STREQ(k->nameSpace, "Game.ScriptAssembly") << k->name;
        ++checked;
    }
    EXPECT_GE(checked, 82);
}
} // namespace
