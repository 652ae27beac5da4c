// Script curves, gradients, rect offsets and GUI styles with their native records: creation from
// script code, the native-pointer field, values crossing in both directions, clean-up exactly once
// (explicit and from the finaliser), and the null-reference rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "ScriptAPI/AnimationCurve.h"
#include "ScriptUI/IMGUI/GUIStyle.h"
#include "ScriptUI/IMGUI/GUIStyleState.h"
#include "ScriptAPI/Gradient.h"
#include "ScriptAPI/RectOffset.h"
#include "scriptrt/Exception.h"
#include "scriptrt/GC.h"
#include "scriptrt/ICall.h"
#include "scriptrt/String.h"

namespace
{
namespace QE = QuellinEngine;
using scriptrt::Ref;

// The native record in the object's field `field`, which must be its first field: engine code
// (script field serialization) reads it there.
template<class T>
T* NativeRecord(System::Object* object, const char* field)
{
    ScriptingFieldPtr f = ScriptingClassGetFieldFromName(object->GetClassInfo(), field);
    EXPECT_NE(f, nullptr) << field;
    if (f == nullptr)
        return nullptr;
    EXPECT_EQ(ScriptingFieldGetOffset(f), static_cast<int32_t>(kScriptingObjectHeaderSize)) << field;
    void* record;
    std::memcpy(&record, reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(f), sizeof(record));
    return static_cast<T*>(record);
}

// Calls a parameterless method by name, as script reflection would (Init and Cleanup are private).
void InvokeByName(System::Object* object, const char* method)
{
    ScriptingMethodPtr m = ScriptingClassFindMethod(object->GetClassInfo(), method, 0);
    ASSERT_NE(m, nullptr) << method;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvokeMethod(m, Managed(object), nullptr, 0, &exception, false);
    EXPECT_EQ(exception, nullptr) << method;
}

// Native blocks alive in every allocator of the memory manager.
int64_t LiveNativeBlocks()
{
    MemoryManager& memory = GetMemoryManager();
    int64_t count = memory.GetFallbackAllocator()->GetNumberOfAllocations();
    for (int i = 0; i < memory.GetRegisteredAllocatorCount(); ++i)
        count += memory.GetRegisteredAllocator(i)->GetNumberOfAllocations();
    return count;
}

// Block counts are compared across allocations: a stress collection between them lets unrelated
// finalisers free blocks (or the collector's own work make some) and moves the count, so
// stress is off while a test counts.
struct NoStressScope
{
    NoStressScope() : saved(scriptrt::GCStressInterval()) { scriptrt::SetGCStressInterval(0); }
    ~NoStressScope() { scriptrt::SetGCStressInterval(saved); }
    uint32_t saved;
};

// The message of the exception of class E that `call` raises, or a marker when none is raised.
template<class E>
std::string RaisedMessage(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (scriptrt::Catch<E> e)
    {
        return e->get_Message()->ToUTF8();
    }
    return "<nothing raised>";
}

Ref<scriptrt::Array<QE::Keyframe>> Keys(std::initializer_list<QE::Keyframe> keys)
{
    Ref<scriptrt::Array<QE::Keyframe>> array = scriptrt::Array<QE::Keyframe>::New(int64_t(keys.size()));
    int64_t i = 0;
    for (const QE::Keyframe& key : keys)
        (*array)[i++] = key;
    return array;
}

// One kind of owning script object: how to make it, and the name of its native-pointer field.
struct OwnerKind
{
    const char* name;
    std::function<Ref<System::Object>()> make;
    const char* field;
};

const OwnerKind kOwnerKinds[] = {
    {"AnimationCurve",
     [] {
         return Ref<System::Object>(QE::AnimationCurve::New(Keys({{0, 1, 0, 0}, {1, 2, 0, 0}})));
     },
     "m_Ptr"},
    {"Gradient", [] { return Ref<System::Object>(QE::Gradient::New()); }, "m_Ptr"},
    {"RectOffset", [] { return Ref<System::Object>(QE::RectOffset::New(1, 2, 3, 4)); }, "m_Ptr"},
    {"GUIStyle",
     [] {
         Ref<QE::GUIStyle> style = QE::GUIStyle::New();
         style->set_name(System::String::FromUTF8("a name longer than the inline capacity"));
         return Ref<System::Object>(style);
     },
     "nativeStyle"},
    {"GUIStyleState", [] { return Ref<System::Object>(QE::GUIStyleState::New()); }, "nativeState"},
};

// Drops pending garbage of earlier tests, so block counts reflect what the test does.
void DrainFinalizers()
{
    for (int i = 0; i < 3; ++i)
    {
        scriptrt::GCCollect();
        scriptrt::RunPendingFinalizers();
    }
}

__attribute__((noinline)) void MakeAndDropOwners(const OwnerKind& kind, int count)
{
    for (int i = 0; i < count; ++i)
        kind.make();
}
} // namespace

// ---- Every stub of these classes has its native side ------------------------------------------

namespace
{
std::vector<std::string> s_Unresolved;

void RecordUnresolved(const scriptrt::InternalCallStub& stub)
{
    static const char* const kPrefixes[] = {
        "QuellinEngine.AnimationCurve::", "QuellinEngine.Gradient::", "QuellinEngine.RectOffset::",
        "QuellinEngine.GUIStyle::", "QuellinEngine.GUIStyleState::"};
    for (const char* prefix : kPrefixes)
        if (std::strncmp(stub.text, prefix, std::strlen(prefix)) == 0)
            s_Unresolved.push_back(stub.text);
}
} // namespace

TEST(CurveAndStyleBindings, EveryStubResolvesWithAMatchingSignature)
{
    s_Unresolved.clear();
    scriptrt::CountUnresolvedInternalCallStubs(&RecordUnresolved);
    EXPECT_TRUE(s_Unresolved.empty()) << testing::PrintToString(s_Unresolved);
}

// ---- Ownership: created by script code, freed exactly once ------------------------------------

TEST(CurveAndStyleBindings, ScriptObjectsOwnANativeRecordThatCleanupFreesOnce)
{
    const NoStressScope noStress;
    for (const OwnerKind& kind : kOwnerKinds)
    {
        SCOPED_TRACE(kind.name);
        DrainFinalizers();
        const int64_t before = LiveNativeBlocks();
        Ref<System::Object> object = kind.make();
        EXPECT_NE(NativeRecord<void>(object.get(), kind.field), nullptr);
        EXPECT_GT(LiveNativeBlocks(), before);
        EXPECT_TRUE(object->GetClassInfo()->hasFinalizer) << "the collector must run its clean-up";

        InvokeByName(object.get(), "Cleanup");
        EXPECT_EQ(NativeRecord<void>(object.get(), kind.field), nullptr);
        EXPECT_EQ(LiveNativeBlocks(), before);

        // The finaliser after an explicit clean-up, and a second clean-up, free nothing more.
        object->Finalize();
        InvokeByName(object.get(), "Cleanup");
        EXPECT_EQ(LiveNativeBlocks(), before);
    }
}

TEST(CurveAndStyleBindings, EngineMadeObjectsGetTheirRecordFromTheDefaultConstructor)
{
    // Script field serialization makes missing objects this way: allocation, then the constructor.
    for (const OwnerKind& kind : kOwnerKinds)
    {
        SCOPED_TRACE(kind.name);
        ScriptingClassPtr klass = kind.make()->GetClassInfo();
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr object = ScriptingObjectNewAndConstruct(klass, &exception);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(exception, nullptr);
        EXPECT_NE(NativeRecord<void>(reinterpret_cast<System::Object*>(object), kind.field), nullptr);
    }
    ScriptingExceptionPtr exception = nullptr;
    const GUIStyle* style = NativeRecord<GUIStyle>(
        reinterpret_cast<System::Object*>(ScriptingObjectNewAndConstruct(QE::GUIStyle::Class(), &exception)),
        "nativeStyle");
    ASSERT_NE(style, nullptr);
    EXPECT_TRUE(*style == GUIStyle());
}

TEST(CurveAndStyleBindings, TheFinaliserFreesTheRecord)
{
    const NoStressScope noStress;
    for (const OwnerKind& kind : kOwnerKinds)
    {
        SCOPED_TRACE(kind.name);
        DrainFinalizers();
        const int64_t before = LiveNativeBlocks();
        Ref<System::Object> object = kind.make();
        object->Finalize(); // what the collector's finaliser pump calls
        EXPECT_EQ(NativeRecord<void>(object.get(), kind.field), nullptr);
        EXPECT_EQ(LiveNativeBlocks(), before);
    }
}

TEST(CurveAndStyleBindings, CollectedObjectsReleaseTheirRecords)
{
    // The stack is scanned conservatively, so a few objects may stay; most must be freed.
    constexpr int kCount = 64;
    const NoStressScope noStress;
    for (const OwnerKind& kind : kOwnerKinds)
    {
        SCOPED_TRACE(kind.name);
        DrainFinalizers();
        const int64_t before = LiveNativeBlocks();
        MakeAndDropOwners(kind, kCount);
        const int64_t made = LiveNativeBlocks() - before;
        ASSERT_GE(made, kCount);
        DrainFinalizers();
        EXPECT_LT(LiveNativeBlocks() - before, made / 2);
    }
}

TEST(CurveAndStyleBindings, CallsWithoutANativeRecordRaiseGetRef)
{
    Ref<QE::AnimationCurve> curve = QE::AnimationCurve::New();
    Ref<QE::RectOffset> offset = QE::RectOffset::New();
    Ref<QE::GUIStyle> style = QE::GUIStyle::New();
    Ref<QE::GUIStyleState> state = QE::GUIStyleState::New();
    InvokeByName(curve.get(), "Cleanup");
    InvokeByName(offset.get(), "Cleanup");
    InvokeByName(style.get(), "Cleanup");
    InvokeByName(state.get(), "Cleanup");

    struct Case
    {
        const char* call;
        std::function<void()> run;
    } cases[] = {
        {"AnimationCurve.Evaluate", [&] { curve->Evaluate(0.5f); }},
        {"AnimationCurve.length", [&] { curve->get_length(); }},
        {"AnimationCurve.postWrapMode=", [&] { curve->set_postWrapMode(QE::WrapMode::Loop); }},
        {"AnimationCurve.keys", [&] { curve->get_keys(); }},
        {"AnimationCurve.AddKey", [&] { curve->AddKey(1.0f, 1.0f); }},
        {"AnimationCurve.AddKey(key) on null",
         [&] {
             QE::Keyframe key{};
             QE::AnimationCurve::INTERNAL_CALL_AddKey_Internal(nullptr, key);
         }},
        {"AnimationCurve.GetKey on null",
         [&] {
             QE::Keyframe key{};
             QE::AnimationCurve::INTERNAL_CALL_GetKey_Internal(nullptr, 0, key);
         }},
        {"RectOffset.left", [&] { offset->get_left(); }},
        {"RectOffset.bottom=", [&] { offset->set_bottom(3); }},
        {"RectOffset.Add", [&] { offset->Add(QE::Rect{}); }},
        {"GUIStyle.name", [&] { style->get_name(); }},
        {"GUIStyle.fontSize=", [&] { style->set_fontSize(3); }},
        {"GUIStyle.contentOffset", [&] { style->get_contentOffset(); }},
        {"GUIStyle.normal", [&] { style->get_normal(); }},
        {"GUIStyle copy of a style without record", [&] { QE::GUIStyle::New(style); }},
        {"GUIStyle copy of null", [&] { QE::GUIStyle::New(Ref<QE::GUIStyle>()); }},
        {"GUIStyle.GetStyleStatePtr on null",
         [&] {
             void* p = nullptr;
             QE::GUIStyle::INTERNAL_CALL_GetStyleStatePtr(nullptr, 0, p);
         }},
        {"GUIStyle.border= an offset without record", [&] { QE::GUIStyle::New()->set_border(offset); }},
        {"GUIStyleState.textColor=",
         [&] {
             state->set_textColor(QE::Color{1, 1, 1, 1});
         }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaisedMessage<System::NullReferenceException>(c.run), "GetRef") << c.call;
}

TEST(CurveAndStyleBindings, AFailedStyleCopyLeaksNothing)
{
    const NoStressScope noStress;
    Ref<QE::GUIStyle> source = QE::GUIStyle::New();
    InvokeByName(source.get(), "Cleanup");
    DrainFinalizers();
    const int64_t before = LiveNativeBlocks();
    Ref<QE::GUIStyle> copy = scriptrt::New<QE::GUIStyle>(); // allocated, not yet constructed
    EXPECT_EQ(RaisedMessage<System::NullReferenceException>([&] { copy->ctor(source); }), "GetRef");
    EXPECT_EQ(NativeRecord<GUIStyle>(copy.get(), "nativeStyle"), nullptr);
    EXPECT_EQ(LiveNativeBlocks(), before);
}

// ---- AnimationCurve ---------------------------------------------------------------------------

TEST(CurveAndStyleBindings, CurveKeysFromScriptAreFilteredAndSortedNatively)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Ref<QE::AnimationCurve> curve =
        QE::AnimationCurve::New(Keys({{2, 20, 1, 2}, {nan, 1, 0, 0}, {1, 10, 3, 4}, {3, inf, 0, 0}, {-inf, 0, 0, 0}}));
    const AnimationCurve* native = NativeRecord<AnimationCurve>(curve.get(), "m_Ptr");
    ASSERT_NE(native, nullptr);
    ASSERT_EQ(native->GetKeyCount(), 2);
    EXPECT_EQ(native->GetKey(0), Keyframe(1, 10, 3, 4));
    EXPECT_EQ(native->GetKey(1), Keyframe(2, 20, 1, 2));
    EXPECT_EQ(native->GetPreInfinityCode(), kInfinityClamp);
    EXPECT_EQ(native->GetPostInfinityCode(), kInfinityClamp);
    EXPECT_EQ(native->GetRotationOrder(), 4);

    // No keys: a null array and the parameterless constructor alike.
    EXPECT_EQ(NativeRecord<AnimationCurve>(QE::AnimationCurve::New().get(), "m_Ptr")->GetKeyCount(), 0);
    EXPECT_EQ(NativeRecord<AnimationCurve>(QE::AnimationCurve::New(Ref<scriptrt::Array<QE::Keyframe>>()).get(), "m_Ptr")
                  ->GetKeyCount(),
              0);
}

TEST(CurveAndStyleBindings, NativeCurveKeysReadBackFromScript)
{
    Ref<QE::AnimationCurve> curve = QE::AnimationCurve::New();
    AnimationCurve* native = NativeRecord<AnimationCurve>(curve.get(), "m_Ptr");
    ASSERT_NE(native, nullptr);
    native->AddKey(Keyframe(0.0f, 1.0f, 0.5f, 0.25f));
    native->AddKey(Keyframe(2.0f, 3.0f, -1.0f, 2.0f));

    EXPECT_EQ(curve->get_length(), 2);
    Ref<scriptrt::Array<QE::Keyframe>> keys = curve->get_keys();
    ASSERT_EQ(keys->get_Length(), 2);
    EXPECT_EQ(keys->GetClassInfo(), scriptrt::Array<QE::Keyframe>::Class());
    const QE::Keyframe second = (*keys)[1];
    EXPECT_EQ(second.m_Time, 2.0f);
    EXPECT_EQ(second.m_Value, 3.0f);
    EXPECT_EQ(second.m_InTangent, -1.0f);
    EXPECT_EQ(second.m_OutTangent, 2.0f);
    EXPECT_EQ(curve->get_Item(0).m_OutTangent, 0.25f);
    EXPECT_EQ(curve->Evaluate(1.0f), native->Evaluate(1.0f));

    // The array is a copy: changing it leaves the curve alone.
    (*keys)[0].m_Value = 99.0f;
    EXPECT_EQ(native->GetKey(0).value, 1.0f);

    // An empty curve gives an empty array, not null.
    EXPECT_EQ(QE::AnimationCurve::New()->get_keys()->get_Length(), 0);
}

TEST(CurveAndStyleBindings, CurveKeysAddedFromScript)
{
    Ref<QE::AnimationCurve> curve = QE::AnimationCurve::Linear(0.0f, 0.0f, 2.0f, 4.0f);
    const AnimationCurve* native = NativeRecord<AnimationCurve>(curve.get(), "m_Ptr");
    ASSERT_EQ(native->GetKeyCount(), 2);
    EXPECT_EQ(native->GetKey(0), Keyframe(0, 0, 0, 2));
    EXPECT_EQ(native->GetKey(1), Keyframe(2, 4, 2, 0));

    EXPECT_EQ(curve->AddKey(QE::Keyframe{1.0f, 5.0f, 7.0f, 8.0f}), 1);
    EXPECT_EQ(native->GetKey(1), Keyframe(1, 5, 7, 8)) << "a key given whole keeps its tangents";
    EXPECT_EQ(curve->AddKey(1.0f, 0.0f), -1) << "a key at an existing time is refused";
    EXPECT_EQ(curve->AddKey(QE::Keyframe{2.0f, 0.0f, 0.0f, 0.0f}), -1);
    EXPECT_EQ(curve->AddKey(3.0f, 1.0f), 3);
    EXPECT_EQ(native->GetKeyCount(), 4);
}

// Outside its keys a curve holds its end value, repeats or runs back and forth, as its wrap modes
// before the first key and after the last say.
TEST(CurveAndStyleBindings, WrapModesFromScriptShapeTheCurveOutsideItsKeys)
{
    Ref<QE::AnimationCurve> curve = QE::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    struct Case
    {
        QE::WrapMode mode;
        float before; // at -0.25
        float after;  // at 1.25
    } cases[] = {
        {QE::WrapMode::Clamp, 0.0f, 1.0f},
        {QE::WrapMode::Loop, 0.75f, 0.25f},
        {QE::WrapMode::PingPong, 0.25f, 0.75f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int32_t(c.mode));
        curve->set_preWrapMode(c.mode);
        curve->set_postWrapMode(c.mode);
        EXPECT_NEAR(curve->Evaluate(-0.25f), c.before, 1e-5f);
        EXPECT_NEAR(curve->Evaluate(1.25f), c.after, 1e-5f);
        EXPECT_NEAR(curve->Evaluate(0.5f), 0.5f, 1e-5f) << "inside the keys nothing changes";
    }
    // Each side keeps its own mode.
    curve->set_preWrapMode(QE::WrapMode::Clamp);
    curve->set_postWrapMode(QE::WrapMode::Loop);
    EXPECT_NEAR(curve->Evaluate(-0.25f), 0.0f, 1e-5f);
    EXPECT_NEAR(curve->Evaluate(1.25f), 0.25f, 1e-5f);
}

TEST(CurveAndStyleBindings, CurveKeyIndexOutsideTheKeysRaisesGetKey)
{
    Ref<QE::AnimationCurve> curve = QE::AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    for (int32_t index : {-1, 2, 1000})
        EXPECT_EQ(RaisedMessage<System::IndexOutOfRangeException>([&] { curve->get_Item(index); }), "GetKey") << index;
    EXPECT_EQ(curve->get_Item(1).m_Value, 1.0f);
}

// ---- Gradient ---------------------------------------------------------------------------------

TEST(CurveAndStyleBindings, NewGradientHoldsTheNativeDefault)
{
    Ref<QE::Gradient> gradient = QE::Gradient::New();
    Gradient* native = NativeRecord<Gradient>(gradient.get(), "m_Ptr");
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(*native == Gradient());
    EXPECT_EQ(native->GetNumColorKeys(), 2);
    EXPECT_EQ(native->GetAlphaTime(1), 65535);

    // Another gradient owns another record.
    EXPECT_NE(NativeRecord<Gradient>(QE::Gradient::New().get(), "m_Ptr"), native);
}

// ---- RectOffset -------------------------------------------------------------------------------

TEST(CurveAndStyleBindings, RectOffsetValuesCrossInBothDirections)
{
    Ref<QE::RectOffset> offset = QE::RectOffset::New(1, -2, 3, 4);
    RectOffset* native = NativeRecord<RectOffset>(offset.get(), "m_Ptr");
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(*native, RectOffset(1, -2, 3, 4));

    *native = RectOffset(-5, 6, 7, -8);
    EXPECT_EQ(offset->get_left(), -5);
    EXPECT_EQ(offset->get_right(), 6);
    EXPECT_EQ(offset->get_top(), 7);
    EXPECT_EQ(offset->get_bottom(), -8);
    EXPECT_EQ(offset->get_horizontal(), 1);
    EXPECT_EQ(offset->get_vertical(), -1);
    EXPECT_EQ(offset->ToString()->ToUTF8(), "RectOffset (l:-5 r:6 t:7 b:-8)");

    EXPECT_EQ(*NativeRecord<RectOffset>(QE::RectOffset::New().get(), "m_Ptr"), RectOffset());
}

TEST(CurveAndStyleBindings, RectOffsetAddAndRemoveFromScript)
{
    Ref<QE::RectOffset> offset = QE::RectOffset::New(-5, 0, 2, 1);
    const QE::Rect rect{10, 20, 30, 40};
    const QE::Rect added = offset->Add(rect);
    EXPECT_EQ(added.m_XMin, 15.0f);
    EXPECT_EQ(added.m_YMin, 18.0f);
    EXPECT_EQ(added.m_Width, 25.0f);
    EXPECT_EQ(added.m_Height, 43.0f);
    const QE::Rect back = offset->Remove(added);
    EXPECT_EQ(back.m_XMin, rect.m_XMin);
    EXPECT_EQ(back.m_YMin, rect.m_YMin);
    EXPECT_EQ(back.m_Width, rect.m_Width);
    EXPECT_EQ(back.m_Height, rect.m_Height);
}

// ---- GUIStyle and GUIStyleState ---------------------------------------------------------------

TEST(CurveAndStyleBindings, NewStyleHasTheNativeDefaults)
{
    Ref<QE::GUIStyle> style = QE::GUIStyle::New();
    const GUIStyle* native = NativeRecord<GUIStyle>(style.get(), "nativeStyle");
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(*native == GUIStyle());
    EXPECT_TRUE(style->get_richText());
    EXPECT_TRUE(style->get_stretchWidth());
    EXPECT_FALSE(style->get_stretchHeight());
    EXPECT_FALSE(style->get_wordWrap());
    EXPECT_EQ(style->get_name()->get_Length(), 0);
    EXPECT_EQ(QE::GUIStyle::get_none().get(), QE::GUIStyle::get_none().get());
}

TEST(CurveAndStyleBindings, StylePropertiesCrossInBothDirections)
{
    Ref<QE::GUIStyle> style = QE::GUIStyle::New();
    GUIStyle& native = *NativeRecord<GUIStyle>(style.get(), "nativeStyle");
    struct Case
    {
        const char* property;
        std::function<void()> setFromScript;
        std::function<bool()> nativeHasIt;
        std::function<void()> setNatively;
        std::function<bool()> scriptSeesIt;
    } cases[] = {
        {"name", [&] { style->set_name(System::String::FromUTF8("b\xc3\xa4r")); },
         [&] { return native.m_Name == "b\xc3\xa4r"; }, [&] { native.m_Name = "label"; },
         [&] { return style->get_name()->ToUTF8() == "label"; }},
        {"fontSize", [&] { style->set_fontSize(18); }, [&] { return native.m_FontSize == 18; },
         [&] { native.m_FontSize = -3; }, [&] { return style->get_fontSize() == -3; }},
        {"fontStyle", [&] { style->set_fontStyle(QE::FontStyle::BoldAndItalic); },
         [&] { return native.m_FontStyle == 3; }, [&] { native.m_FontStyle = 1; },
         [&] { return style->get_fontStyle() == QE::FontStyle::Bold; }},
        {"wordWrap", [&] { style->set_wordWrap(true); }, [&] { return native.m_WordWrap; },
         [&] { native.m_WordWrap = false; }, [&] { return !style->get_wordWrap(); }},
        {"richText", [&] { style->set_richText(false); }, [&] { return !native.m_RichText; },
         [&] { native.m_RichText = true; }, [&] { return style->get_richText(); }},
        {"stretchHeight", [&] { style->set_stretchHeight(true); }, [&] { return native.m_StretchHeight; },
         [&] { native.m_StretchHeight = false; }, [&] { return !style->get_stretchHeight(); }},
        {"fixedWidth", [&] { style->set_fixedWidth(12.5f); }, [&] { return native.m_FixedWidth == 12.5f; },
         [&] { native.m_FixedWidth = 3.0f; }, [&] { return style->get_fixedWidth() == 3.0f; }},
        {"fixedHeight", [&] { style->set_fixedHeight(7.0f); }, [&] { return native.m_FixedHeight == 7.0f; },
         [&] { native.m_FixedHeight = 0.5f; }, [&] { return style->get_fixedHeight() == 0.5f; }},
        {"contentOffset",
         [&] {
             style->set_contentOffset(QE::Vector2{1.5f, -2.0f});
         },
         [&] { return native.m_ContentOffset.x == 1.5f && native.m_ContentOffset.y == -2.0f; },
         [&] { native.m_ContentOffset = Vector2f(4.0f, 5.0f); },
         [&] { return style->get_contentOffset().x == 4.0f && style->get_contentOffset().y == 5.0f; }},
        {"clipOffset",
         [&] {
             style->set_clipOffset(QE::Vector2{6.0f, 7.0f});
         },
         [&] {
             return native.m_ClipOffset.x == 6.0f && native.m_ClipOffset.y == 7.0f && native.m_ContentOffset.x == 4.0f;
         },
         [&] { native.m_ClipOffset = Vector2f(8.0f, 9.0f); },
         [&] { return style->get_Internal_clipOffset().y == 9.0f && style->get_clipOffset().x == 8.0f; }},
    };
    for (const Case& c : cases)
    {
        c.setFromScript();
        EXPECT_TRUE(c.nativeHasIt()) << c.property << " from script";
        c.setNatively();
        EXPECT_TRUE(c.scriptSeesIt()) << c.property << " from native";
    }
}

TEST(CurveAndStyleBindings, StyleCopyIsWholeAndIndependent)
{
    Ref<QE::GUIStyle> source = QE::GUIStyle::New();
    GUIStyle& sourceNative = *NativeRecord<GUIStyle>(source.get(), "nativeStyle");
    sourceNative.m_Name = "a name longer than twenty-two characters";
    sourceNative.GetState(GUIStyle::kOnActive).m_TextColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    sourceNative.GetOffset(GUIStyle::kOverflow) = RectOffset(1, 2, 3, 4);
    sourceNative.m_ClipOffset = Vector2f(1.0f, 2.0f);
    sourceNative.m_FontStyle = 3;

    Ref<QE::GUIStyle> copy = QE::GUIStyle::New(source);
    GUIStyle& copyNative = *NativeRecord<GUIStyle>(copy.get(), "nativeStyle");
    ASSERT_NE(&copyNative, &sourceNative);
    EXPECT_TRUE(copyNative == sourceNative);

    copy->set_name(System::String::FromUTF8("other"));
    copy->get_onActive()->set_textColor(QE::Color{1, 1, 1, 1});
    copy->get_overflow()->set_left(9);
    EXPECT_EQ(sourceNative.m_Name, "a name longer than twenty-two characters");
    EXPECT_EQ(sourceNative.GetState(GUIStyle::kOnActive).m_TextColor.r, 0.1f);
    EXPECT_EQ(sourceNative.GetOffset(GUIStyle::kOverflow).m_Left, 1);
}

TEST(CurveAndStyleBindings, StateAndOffsetViewsWriteIntoTheStyle)
{
    Ref<QE::GUIStyle> style = QE::GUIStyle::New();
    GUIStyle& native = *NativeRecord<GUIStyle>(style.get(), "nativeStyle");

    struct StateCase
    {
        int index;
        std::function<Ref<QE::GUIStyleState>()> get;
    } states[] = {
        {GUIStyle::kNormal, [&] { return style->get_normal(); }},
        {GUIStyle::kHover, [&] { return style->get_hover(); }},
        {GUIStyle::kActive, [&] { return style->get_active(); }},
        {GUIStyle::kFocused, [&] { return style->get_focused(); }},
        {GUIStyle::kOnNormal, [&] { return style->get_onNormal(); }},
        {GUIStyle::kOnHover, [&] { return style->get_onHover(); }},
        {GUIStyle::kOnActive, [&] { return style->get_onActive(); }},
        {GUIStyle::kOnFocused, [&] { return style->get_onFocused(); }},
    };
    for (const StateCase& s : states)
    {
        Ref<QE::GUIStyleState> view = s.get();
        EXPECT_EQ(view.get(), s.get().get()) << "one view per state, kept";
        EXPECT_EQ(NativeRecord<GUIStyleState>(view.get(), "nativeState"), &native.GetState(s.index));
        view->set_textColor(QE::Color{float(s.index), 0.5f, 0.25f, 1.0f});
        EXPECT_EQ(native.GetState(s.index).m_TextColor.r, float(s.index));
    }

    struct OffsetCase
    {
        int index;
        std::function<Ref<QE::RectOffset>()> get;
    } offsets[] = {
        {GUIStyle::kBorder, [&] { return style->get_border(); }},
        {GUIStyle::kMargin, [&] { return style->get_margin(); }},
        {GUIStyle::kPadding, [&] { return style->get_padding(); }},
        {GUIStyle::kOverflow, [&] { return style->get_overflow(); }},
    };
    for (const OffsetCase& o : offsets)
    {
        Ref<QE::RectOffset> view = o.get();
        EXPECT_EQ(view.get(), o.get().get());
        view->set_top(10 + o.index);
        EXPECT_EQ(native.GetOffset(o.index).m_Top, 10 + o.index);
    }
}

TEST(CurveAndStyleBindings, AssigningStatesAndOffsetsCopiesValues)
{
    Ref<QE::GUIStyle> style = QE::GUIStyle::New();
    GUIStyle& native = *NativeRecord<GUIStyle>(style.get(), "nativeStyle");
    Ref<QE::GUIStyleState> hoverView = style->get_hover();

    Ref<QE::GUIStyleState> own = QE::GUIStyleState::New();
    GUIStyleState* ownNative = NativeRecord<GUIStyleState>(own.get(), "nativeState");
    ASSERT_NE(ownNative, nullptr);
    EXPECT_TRUE(*ownNative == GUIStyleState()) << "no background, opaque black text";
    own->set_textColor(QE::Color{0.0f, 1.0f, 0.0f, 0.5f});
    style->set_hover(own);
    EXPECT_EQ(native.GetState(GUIStyle::kHover).m_TextColor.g, 1.0f);
    EXPECT_EQ(native.GetState(GUIStyle::kHover).m_TextColor.a, 0.5f);
    EXPECT_EQ(style->get_hover().get(), hoverView.get()) << "the cached view stays";
    own->set_textColor(QE::Color{1.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(native.GetState(GUIStyle::kHover).m_TextColor.g, 1.0f) << "a copy, not a link";

    style->set_margin(QE::RectOffset::New(4, 3, 2, 1));
    EXPECT_EQ(native.GetOffset(GUIStyle::kMargin), RectOffset(4, 3, 2, 1));

    // A state view of another style copies from that style's record.
    Ref<QE::GUIStyle> other = QE::GUIStyle::New();
    other->get_normal()->set_textColor(QE::Color{0.25f, 0.25f, 0.25f, 0.25f});
    style->set_onFocused(other->get_normal());
    EXPECT_EQ(native.GetState(GUIStyle::kOnFocused).m_TextColor.b, 0.25f);

    EXPECT_NE(RaisedMessage<System::NullReferenceException>([&] { style->set_active(nullptr); }), "<nothing raised>");
}

TEST(CurveAndStyleBindings, ViewsNeverFreeTheStyleRecord)
{
    const NoStressScope noStress;
    Ref<QE::GUIStyle> style = QE::GUIStyle::New();
    GUIStyle* native = NativeRecord<GUIStyle>(style.get(), "nativeStyle");
    Ref<QE::GUIStyleState> state = style->get_focused();
    Ref<QE::RectOffset> offset = style->get_padding();
    DrainFinalizers();
    const int64_t before = LiveNativeBlocks();
    state->Finalize();
    offset->Finalize();
    EXPECT_EQ(LiveNativeBlocks(), before);
    EXPECT_EQ(NativeRecord<GUIStyleState>(state.get(), "nativeState"), &native->GetState(GUIStyle::kFocused));
    offset->set_left(5); // the record is still the style's and alive
    EXPECT_EQ(native->GetOffset(GUIStyle::kPadding).m_Left, 5);
}
