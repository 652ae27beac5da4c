// Script fields of curve, gradient, rect-offset and GUI-style types.
//
// Sections:
//   Test classes          Palette (one field of each), Rigging (fields and containers), CountingStyle
//   Values and forms      native values and their expected streams, written out member by member
//   Handlers, directly    streams in both byte orders, null fields, type-tree forms and reads,
//                         the style hook, remap
//   Command lists, files  the same fields through TransferScriptInstance and a serialized file
#include "Runtime/Scripting/Serialization/ScriptCurveStyleTransfers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Scripting/Serialization/ScriptCommandListBuilder.h"
#include "Runtime/Scripting/Serialization/ScriptFieldCommandList.h"
#include "Runtime/Scripting/Tests/ScriptFieldHandlerTesting.h"
#include "Runtime/Scripting/Tests/ScriptFieldTestClasses.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"
#include "ScriptAPI/AnimationCurve.h"
#include "ScriptUI/IMGUI/GUIStyle.h"
#include "ScriptAPI/Gradient.h"
#include "ScriptAPI/RectOffset.h"
#include "ScriptAPI/ScriptableObject.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Reflect.h"

// ---- Test classes ------------------------------------------------------------------------------

namespace CurveStyleTest
{
using scriptrt::Ref;

class Palette : public QuellinEngine::ScriptableObject
{
    SCRIPT_CLASS(Palette, QuellinEngine::ScriptableObject);

public:
    Ref<QuellinEngine::AnimationCurve> curve;
    Ref<QuellinEngine::Gradient> gradient;
    Ref<QuellinEngine::RectOffset> padding;
    Ref<QuellinEngine::GUIStyle> style;
};

// Every kind as a single field and in a container, as a script behaviour holds them.
class Rigging : public System::Object
{
    SCRIPT_CLASS(Rigging, System::Object);

public:
    Ref<QuellinEngine::AnimationCurve> curve;
    Ref<QuellinEngine::Gradient> gradient;
    Ref<QuellinEngine::RectOffset> padding;
    Ref<QuellinEngine::GUIStyle> style;
    Ref<System::Collections::Generic::List<Ref<QuellinEngine::AnimationCurve>>> curves;
    Ref<scriptrt::Array<Ref<QuellinEngine::RectOffset>>> offsets;
    Ref<scriptrt::Array<Ref<QuellinEngine::GUIStyle>>> styles;
    Ref<scriptrt::Array<Ref<QuellinEngine::Gradient>>> gradients;
};

// A style that counts the calls of the hook the native side runs after reading a style.
class CountingStyle : public QuellinEngine::GUIStyle
{
    SCRIPT_CLASS(CountingStyle, QuellinEngine::GUIStyle);

public:
    static int32_t& Calls()
    {
        static int32_t calls = 0;
        return calls;
    }
    void InternalOnAfterDeserialize() { ++Calls(); }
};
} // namespace CurveStyleTest

SCRIPT_REFLECT(CurveStyleTest::Palette, "CurveStyleTest", SCRIPT_FIELD(curve), SCRIPT_FIELD(gradient),
               SCRIPT_FIELD(padding), SCRIPT_FIELD(style));
SCRIPT_REFLECT(CurveStyleTest::Rigging, "CurveStyleTest", SCRIPT_FIELD(curve), SCRIPT_FIELD(gradient),
               SCRIPT_FIELD(padding), SCRIPT_FIELD(style), SCRIPT_FIELD(curves), SCRIPT_FIELD(offsets),
               SCRIPT_FIELD(styles), SCRIPT_FIELD(gradients));
SCRIPT_REFLECT(CurveStyleTest::CountingStyle, "CurveStyleTest", SCRIPT_METHOD(InternalOnAfterDeserialize));

namespace
{
namespace QE = QuellinEngine;
using CurveStyleTest::CountingStyle;
using CurveStyleTest::Palette;
using scriptrt::Ref;

template<class Native, class T>
Native& NativeOf(const Ref<T>& ref)
{
    Native* native = NativeValueOfWrapper<Native>(Managed(ref));
    EXPECT_NE(native, nullptr);
    return *native;
}

ScriptingArrayPtr NewArray(ScriptingClassPtr elementClass, std::initializer_list<ScriptingObjectPtr> elements)
{
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, sizeof(ScriptingObjectPtr), elements.size());
    int64_t i = 0;
    for (ScriptingObjectPtr element : elements)
        ScriptingArrayStoreReference(array, i++, element);
    return array;
}

ScriptingObjectPtr ElementAt(const ScriptArrayRecord& record, int32_t index)
{
    return ScriptingArrayLoadReference(record.array, index);
}

// ---- Values and forms: native values and their stored forms, written out member by member -----

void FillCurve(AnimationCurve& curve)
{
    const Keyframe keys[] = {Keyframe(0.0f, 1.0f, 2.0f, 3.0f), Keyframe(1.5f, -5.0f, 0.25f, 0.0f)};
    curve.Assign(keys, keys + 2);
    curve.SetPreInfinityCode(kInfinityPingPong);
    curve.SetPostInfinityCode(kInfinityRepeat);
    curve.SetRotationOrder(3);
}

void FillGradient(Gradient& gradient)
{
    const GradientColorKey colors[] = {
        {ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 1, 0, 1), 0.5f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    const GradientAlphaKey alphas[] = {{1.0f, 0.0f}, {0.2f, 0.75f}, {0.0f, 1.0f}};
    gradient.SetColorKeys(colors, 3);
    gradient.SetAlphaKeys(alphas, 3);
    gradient.SetMode(Gradient::kModeFixed);
}

// Every stored member differs from the defaults; the references are instance identifiers.
void FillStyle(GUIStyle& style, int32_t backgroundID, int32_t fontID)
{
    style.m_Name = "deck";
    style.GetState(GUIStyle::kNormal).m_TextColor = ColorRGBAf(1.0f, 0.5f, 0.25f, 0.75f);
    style.GetState(GUIStyle::kHover).m_Background = PPtr<Object>(backgroundID);
    style.GetState(GUIStyle::kOnFocused).m_TextColor = ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f);
    style.GetOffset(GUIStyle::kBorder) = RectOffset(1, 2, 3, 4);
    style.GetOffset(GUIStyle::kOverflow) = RectOffset(-1, -2, -3, -4);
    style.m_Font = PPtr<Object>(fontID);
    style.m_FontSize = 12;
    style.m_FontStyle = 1;
    style.m_Alignment = 4;
    style.m_WordWrap = true;
    style.m_RichText = false;
    style.m_Clipping = 1;
    style.m_ImagePosition = 2;
    style.m_ContentOffset = Vector2f(1.5f, -2.0f);
    style.m_FixedWidth = 10.0f;
    style.m_FixedHeight = 20.0f;
    style.m_StretchWidth = false;
    style.m_StretchHeight = true;
}

void AppendCurve(StreamBuilder& out, const AnimationCurve& curve)
{
    out.I32(curve.GetKeyCount());
    for (const Keyframe& key : curve.GetKeys())
        out.F32(key.time).F32(key.value).F32(key.inSlope).F32(key.outSlope);
    out.I32(curve.GetPreInfinityCode()).I32(curve.GetPostInfinityCode()).I32(curve.GetRotationOrder());
}

void AppendGradient(StreamBuilder& out, const Gradient& gradient)
{
    for (int i = 0; i < Gradient::kMaxKeys; ++i) // r, g, b, a in either byte order
        out.Raw({gradient.GetKey(i).r, gradient.GetKey(i).g, gradient.GetKey(i).b, gradient.GetKey(i).a});
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        out.U16(gradient.GetColorTime(i));
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        out.U16(gradient.GetAlphaTime(i));
    out.I32(gradient.GetMode()).U8(uint8_t(gradient.GetNumColorKeys())).U8(uint8_t(gradient.GetNumAlphaKeys())).Align();
}

void AppendOffset(StreamBuilder& out, const RectOffset& offset)
{
    out.I32(offset.m_Left).I32(offset.m_Right).I32(offset.m_Top).I32(offset.m_Bottom);
}

void AppendStyle(StreamBuilder& out, const GUIStyle& style)
{
    out.Str(style.m_Name.c_str()).Align();
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        const GUIStyleState& state = style.GetState(i);
        out.Ref(state.m_Background.GetInstanceID(), 0);
        out.F32(state.m_TextColor.r).F32(state.m_TextColor.g).F32(state.m_TextColor.b).F32(state.m_TextColor.a);
    }
    for (int i = 0; i < GUIStyle::kOffsetCount; ++i)
        AppendOffset(out, style.GetOffset(i));
    out.Ref(style.m_Font.GetInstanceID(), 0);
    out.I32(style.m_FontSize).I32(style.m_FontStyle).I32(style.m_Alignment);
    out.U8(style.m_WordWrap).U8(style.m_RichText).Align();
    out.I32(style.m_Clipping).I32(style.m_ImagePosition);
    out.F32(style.m_ContentOffset.x).F32(style.m_ContentOffset.y).F32(style.m_FixedWidth).F32(style.m_FixedHeight);
    out.U8(style.m_StretchWidth).U8(style.m_StretchHeight).Align();
}

void ExpectSameCurve(const AnimationCurve& actual, const AnimationCurve& expected)
{
    ASSERT_EQ(actual.GetKeyCount(), expected.GetKeyCount());
    for (int i = 0; i < actual.GetKeyCount(); ++i)
        EXPECT_TRUE(actual.GetKey(i) == expected.GetKey(i)) << i;
    EXPECT_EQ(actual.GetPreInfinityCode(), expected.GetPreInfinityCode());
    EXPECT_EQ(actual.GetPostInfinityCode(), expected.GetPostInfinityCode());
    EXPECT_EQ(actual.GetRotationOrder(), expected.GetRotationOrder());
}

// The four kinds of values, as single fields and as arrays (the arrays hold a null element).
struct Values
{
    AnimationCurve curve;
    Gradient gradient;
    RectOffset padding{1, -2, 3, 4};
    GUIStyle style;
    RectOffset offsets[2] = {RectOffset(5, 6, 7, 8), RectOffset(9, 10, 11, -12)};
    AnimationCurve listCurve;
    GUIStyle listStyle;

    Values()
    {
        FillCurve(curve);
        FillGradient(gradient);
        FillStyle(style, -11, -13);
        listCurve.Assign(curve.GetKeys().begin(), curve.GetKeys().begin() + 1);
        listStyle.m_Name = "list";
        listStyle.m_FontSize = 7;
    }
};

// ---- Handlers, directly -------------------------------------------------------------------------

class ScriptCurveStyleTransfers : public ::testing::Test
{
protected:
    void SetUp() override { CountingStyle::Calls() = 0; }
};

TEST_F(ScriptCurveStyleTransfers, StreamFormAndReadBackInBothByteOrders)
{
    const Values values;
    // Written: single fields, then an offset array [a, null, b], a curve list [c, null] and a style
    // array [s]; null elements are the class's default value.
    Ref<Palette> source = Palette::New();
    source->curve = QE::AnimationCurve::New();
    NativeOf<AnimationCurve>(source->curve) = values.curve;
    source->gradient = QE::Gradient::New();
    NativeOf<Gradient>(source->gradient) = values.gradient;
    source->padding = QE::RectOffset::New(1, -2, 3, 4);
    source->style = QE::GUIStyle::New();
    NativeOf<GUIStyle>(source->style) = values.style;
    Ref<QE::AnimationCurve> listCurve = QE::AnimationCurve::New();
    NativeOf<AnimationCurve>(listCurve) = values.listCurve;
    Ref<QE::GUIStyle> listStyle = QE::GUIStyle::New();
    NativeOf<GUIStyle>(listStyle) = values.listStyle;
    ScriptArrayRecord offsets{NewArray(QE::RectOffset::Class(), {Managed(QE::RectOffset::New(5, 6, 7, 8)), nullptr,
                                                                 Managed(QE::RectOffset::New(9, 10, 11, -12))}),
                              3};
    ScriptArrayRecord curves{NewArray(QE::AnimationCurve::Class(), {Managed(listCurve), nullptr, Managed(listCurve)}),
                             2}; // a list: two items in use
    ScriptArrayRecord styles{NewArray(QE::GUIStyle::Class(), {Managed(listStyle)}), 1};
    FieldDriver writer(Managed(source), Palette::Class());
    writer.AddValue("curve", kScriptAnimationCurveField);
    writer.AddValue("gradient", kScriptGradientField);
    writer.AddValue("padding", kScriptRectOffsetField);
    writer.AddValue("style", kScriptGUIStyleField);
    writer.AddValueArray("padding", QE::RectOffset::Class(), kScriptRectOffsetField, offsets);
    writer.AddValueArray("curve", QE::AnimationCurve::Class(), kScriptAnimationCurveField, curves);
    writer.AddValueArray("style", QE::GUIStyle::Class(), kScriptGUIStyleField, styles);

    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        StreamBuilder expected(bigEndian);
        AppendCurve(expected, values.curve);
        AppendGradient(expected, values.gradient);
        AppendOffset(expected, values.padding);
        AppendStyle(expected, values.style);
        expected.I32(3);
        AppendOffset(expected, values.offsets[0]);
        AppendOffset(expected, RectOffset());
        AppendOffset(expected, values.offsets[1]);
        expected.I32(2);
        AppendCurve(expected, values.listCurve);
        AppendCurve(expected, AnimationCurve());
        expected.I32(1);
        AppendStyle(expected, values.listStyle);
        if (!bigEndian)
        {
            EXPECT_EQ(ToVector(writer.Write()), expected.Data());
        }

        // Read into a palette whose fields hold nothing: every value gets a new object.
        Ref<Palette> target = Palette::New();
        ScriptArrayRecord readOffsets;
        ScriptArrayRecord readCurves;
        ScriptArrayRecord readStyles;
        FieldDriver reader(Managed(target), Palette::Class());
        reader.AddValue("curve", kScriptAnimationCurveField);
        reader.AddValue("gradient", kScriptGradientField);
        reader.AddValue("padding", kScriptRectOffsetField);
        reader.AddValue("style", kScriptGUIStyleField);
        reader.AddValueArray("padding", QE::RectOffset::Class(), kScriptRectOffsetField, readOffsets);
        reader.AddValueArray("curve", QE::AnimationCurve::Class(), kScriptAnimationCurveField, readCurves);
        reader.AddValueArray("style", QE::GUIStyle::Class(), kScriptGUIStyleField, readStyles);
        EXPECT_EQ(reader.Read(expected.Data(), bigEndian), expected.Data().size());

        ExpectSameCurve(NativeOf<AnimationCurve>(target->curve), values.curve);
        EXPECT_TRUE(NativeOf<Gradient>(target->gradient) == values.gradient);
        EXPECT_TRUE(NativeOf<RectOffset>(target->padding) == values.padding);
        EXPECT_TRUE(NativeOf<GUIStyle>(target->style) == values.style);
        ASSERT_EQ(readOffsets.count, 3);
        const RectOffset expectedOffsets[] = {values.offsets[0], RectOffset(), values.offsets[1]};
        for (int32_t i = 0; i < 3; ++i)
        {
            ASSERT_NE(ElementAt(readOffsets, i), nullptr) << i;
            EXPECT_EQ(ScriptingObjectGetClass(ElementAt(readOffsets, i)), QE::RectOffset::Class());
            EXPECT_TRUE(*NativeValueOfWrapper<RectOffset>(ElementAt(readOffsets, i)) == expectedOffsets[i]) << i;
        }
        ASSERT_EQ(readCurves.count, 2);
        ExpectSameCurve(*NativeValueOfWrapper<AnimationCurve>(ElementAt(readCurves, 0)), values.listCurve);
        ExpectSameCurve(*NativeValueOfWrapper<AnimationCurve>(ElementAt(readCurves, 1)), AnimationCurve());
        ASSERT_EQ(readStyles.count, 1);
        EXPECT_TRUE(*NativeValueOfWrapper<GUIStyle>(ElementAt(readStyles, 0)) == values.listStyle);
    }
}

TEST_F(ScriptCurveStyleTransfers, NullFieldsAreWrittenAsANewObjectsValueAndStayNull)
{
    Ref<Palette> empty = Palette::New();
    ScriptArrayRecord noOffsets{NewArray(QE::RectOffset::Class(), {}), 0};
    FieldDriver writer(Managed(empty), Palette::Class());
    writer.AddValue("curve", kScriptAnimationCurveField);
    writer.AddValue("gradient", kScriptGradientField);
    writer.AddValue("padding", kScriptRectOffsetField);
    writer.AddValue("style", kScriptGUIStyleField);
    writer.AddValueArray("padding", QE::RectOffset::Class(), kScriptRectOffsetField, noOffsets);

    StreamBuilder expected(false);
    expected.I32(0).I32(2).I32(2).I32(4); // no keys, clamp (2) at both ends, rotation order 4
    AppendGradient(expected, Gradient());
    AppendOffset(expected, RectOffset());
    AppendStyle(expected, GUIStyle());
    expected.I32(0);
    EXPECT_EQ(ToVector(writer.Write()), expected.Data());
    EXPECT_EQ(empty->curve.object(), nullptr);
    EXPECT_EQ(empty->gradient.object(), nullptr);
    EXPECT_EQ(empty->padding.object(), nullptr);
    EXPECT_EQ(empty->style.object(), nullptr);
}

TEST_F(ScriptCurveStyleTransfers, ReadIntoAFieldFillsItsObjectOrMakesOne)
{
    for (bool bigEndian : {false, true})
        for (bool hadObject : {false, true})
        {
            SCOPED_TRACE(std::string(bigEndian ? "big-endian" : "little-endian") + (hadObject ? ", object" : ", null"));
            Ref<Palette> palette = Palette::New();
            Ref<QE::RectOffset> before = hadObject ? QE::RectOffset::New(9, 9, 9, 9) : nullptr;
            palette->padding = before;
            FieldDriver reader(Managed(palette), Palette::Class());
            reader.AddValue("padding", kScriptRectOffsetField);
            reader.Read(StreamBuilder(bigEndian).I32(-1).I32(2).I32(-3).I32(4).Data(), bigEndian);
            ASSERT_NE(palette->padding.object(), nullptr);
            EXPECT_EQ(palette->padding.object() == before.object(), hadObject);
            EXPECT_EQ(ScriptingObjectGetClass(Managed(palette->padding)), QE::RectOffset::Class());
            EXPECT_TRUE(NativeOf<RectOffset>(palette->padding) == RectOffset(-1, 2, -3, 4));
        }
}

std::string DescribeNode(const TypeTreeIterator& node)
{
    const TypeTreeNode& n = node.GetNode();
    char text[256];
    std::snprintf(text, sizeof(text), "%s %s size=%d v%d flags=0x%x%s", node.Name(), node.TypeName(), n.m_ByteSize,
                  n.m_Version, n.m_MetaFlag, n.m_IsArray ? " array" : "");
    return text;
}

// The node at a path ("style.m_Normal.m_Background") with its children, one line each.
std::vector<std::string> DescribeAt(const TypeTree& tree, const char* path, bool withChildren = true)
{
    std::vector<std::string> lines;
    TypeTreeIterator node = tree.Root().FindByPath(path);
    if (node.IsNull())
        return {std::string("missing ") + path};
    lines.push_back(DescribeNode(node));
    if (withChildren)
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
            lines.push_back("  " + DescribeNode(child));
    return lines;
}

TEST_F(ScriptCurveStyleTransfers, TypeTreesHaveTheNativeForms)
{
    Ref<Palette> palette = Palette::New();
    ScriptArrayRecord offsets;
    FieldDriver driver(Managed(palette), Palette::Class());
    driver.AddValue("curve", kScriptAnimationCurveField, kDebugPropertyMask);
    driver.AddValue("gradient", kScriptGradientField);
    driver.AddValue("padding", kScriptRectOffsetField);
    driver.AddValue("style", kScriptGUIStyleField);
    driver.AddValueArray("padding", QE::RectOffset::Class(), kScriptRectOffsetField, offsets);
    TypeTree tree;
    driver.BuildTree(tree);

    struct Case
    {
        const char* path;
        bool withChildren;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"curve",
         true,
         {"curve AnimationCurve size=-1 v2 flags=0x1000", "  m_Curve vector size=-1 v1 flags=0x1001",
          "  m_PreInfinity int size=4 v1 flags=0x1001", "  m_PostInfinity int size=4 v1 flags=0x1001",
          "  m_RotationOrder int size=4 v1 flags=0x1001"}},
        {"curve.m_Curve.Array.data",
         true,
         {"data Keyframe size=16 v2 flags=0x1001", "  time float size=4 v1 flags=0x1001",
          "  value float size=4 v1 flags=0x1001", "  inSlope float size=4 v1 flags=0x1001",
          "  outSlope float size=4 v1 flags=0x1001"}},
        {"gradient", false, {"gradient Gradient size=70 v1 flags=0x8000"}},
        {"gradient.key0", true, {"key0 ColorRGBA size=4 v2 flags=0x1", "  rgba unsigned int size=4 v1 flags=0x1"}},
        {"gradient.ctime7", false, {"ctime7 UInt16 size=2 v1 flags=0x1"}},
        {"gradient.m_Mode", false, {"m_Mode int size=4 v1 flags=0x1"}},
        {"gradient.m_NumAlphaKeys", false, {"m_NumAlphaKeys UInt8 size=1 v1 flags=0x4001"}},
        {"padding",
         true,
         {"padding RectOffset size=16 v1 flags=0x0", "  m_Left int size=4 v1 flags=0x0",
          "  m_Right int size=4 v1 flags=0x0", "  m_Top int size=4 v1 flags=0x0",
          "  m_Bottom int size=4 v1 flags=0x0"}},
        {"style.m_Name", false, {"m_Name string size=-1 v1 flags=0xc000"}},
        {"style.m_Hover",
         true,
         {"m_Hover GUIStyleState size=28 v1 flags=0x0", "  m_Background PPtr<Texture2D> size=12 v1 flags=0x0",
          "  m_TextColor ColorRGBA size=16 v1 flags=0x200000"}},
        {"style.m_Hover.m_Background",
         true,
         {"m_Background PPtr<Texture2D> size=12 v1 flags=0x0", "  m_FileID int size=4 v1 flags=0x1",
          "  m_PathID SInt64 size=8 v1 flags=0x1"}},
        {"style.m_Hover.m_TextColor.a", false, {"a float size=4 v1 flags=0x200001"}},
        {"style.m_Overflow", false, {"m_Overflow RectOffset size=16 v1 flags=0x0"}},
        {"style.m_Font", false, {"m_Font PPtr<Font> size=12 v1 flags=0x0"}},
        {"style.m_RichText", false, {"m_RichText bool size=1 v1 flags=0x4000"}},
        {"style.m_ContentOffset", false, {"m_ContentOffset Vector2f size=8 v1 flags=0x200000"}},
        {"style.m_StretchHeight", false, {"m_StretchHeight bool size=1 v1 flags=0x4000"}},
        {"padding", false, {"padding RectOffset size=16 v1 flags=0x0"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribeAt(tree, c.path, c.withChildren), c.expected) << c.path;

    // The field order of the style, and the array form of the offsets (the second "padding").
    std::vector<std::string> styleFields;
    for (TypeTreeIterator child = tree.Root().FindByPath("style").Children(); !child.IsNull(); child = child.Next())
        styleFields.push_back(child.Name());
    const std::vector<std::string> expectedFields = {
        "m_Name",         "m_Normal",       "m_Hover",         "m_Active",        "m_Focused",    "m_OnNormal",
        "m_OnHover",      "m_OnActive",     "m_OnFocused",     "m_Border",        "m_Margin",     "m_Padding",
        "m_Overflow",     "m_Font",         "m_FontSize",      "m_FontStyle",     "m_Alignment",  "m_WordWrap",
        "m_RichText",     "m_TextClipping", "m_ImagePosition", "m_ContentOffset", "m_FixedWidth", "m_FixedHeight",
        "m_StretchWidth", "m_StretchHeight"};
    EXPECT_EQ(styleFields, expectedFields);
    TypeTreeIterator array = tree.Root().FindByPath("style").Next();
    ASSERT_FALSE(array.IsNull());
    EXPECT_EQ(DescribeNode(array), "padding vector size=-1 v1 flags=0x0");
    EXPECT_EQ(DescribeNode(array.Children()), "Array Array size=-1 v1 flags=0x0 array");
    EXPECT_EQ(DescribeNode(array.Children().Children().Next()), "data RectOffset size=16 v1 flags=0x0");
}

TEST_F(ScriptCurveStyleTransfers, TypeTreeReadRoundTripsInBothByteOrders)
{
    const Values values;
    Ref<Palette> palette = Palette::New();
    ScriptArrayRecord styles;
    FieldDriver builder(Managed(palette), Palette::Class());
    builder.AddValue("curve", kScriptAnimationCurveField);
    builder.AddValue("gradient", kScriptGradientField);
    builder.AddValue("padding", kScriptRectOffsetField);
    builder.AddValue("style", kScriptGUIStyleField);
    builder.AddValueArray("style", QE::GUIStyle::Class(), kScriptGUIStyleField, styles);
    TypeTree tree;
    builder.BuildTree(tree);

    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        StreamBuilder stream(bigEndian);
        AppendCurve(stream, values.curve);
        AppendGradient(stream, values.gradient);
        AppendOffset(stream, values.padding);
        AppendStyle(stream, values.style);
        stream.I32(2);
        AppendStyle(stream, values.listStyle);
        AppendStyle(stream, values.style);

        Ref<Palette> target = Palette::New();
        target->style = CountingStyle::New();
        ScriptArrayRecord readStyles{NewArray(QE::GUIStyle::Class(), {Managed(CountingStyle::New()), nullptr}), 2};
        CountingStyle::Calls() = 0;
        FieldDriver reader(Managed(target), Palette::Class());
        reader.AddValue("curve", kScriptAnimationCurveField);
        reader.AddValue("gradient", kScriptGradientField);
        reader.AddValue("padding", kScriptRectOffsetField);
        reader.AddValue("style", kScriptGUIStyleField);
        reader.AddValueArray("style", QE::GUIStyle::Class(), kScriptGUIStyleField, readStyles);
        reader.ReadTree(tree, stream.Data(), bigEndian ? static_cast<uint32_t>(kSwapEndianess) : 0u);

        ExpectSameCurve(NativeOf<AnimationCurve>(target->curve), values.curve);
        EXPECT_TRUE(NativeOf<Gradient>(target->gradient) == values.gradient);
        EXPECT_TRUE(NativeOf<RectOffset>(target->padding) == values.padding);
        EXPECT_TRUE(NativeOf<GUIStyle>(target->style) == values.style);
        ASSERT_EQ(readStyles.count, 2);
        ASSERT_NE(ElementAt(readStyles, 1), nullptr); // the null element got an object
        EXPECT_TRUE(*NativeValueOfWrapper<GUIStyle>(ElementAt(readStyles, 0)) == values.listStyle);
        EXPECT_TRUE(*NativeValueOfWrapper<GUIStyle>(ElementAt(readStyles, 1)) == values.style);
        // The single field's style and the array's counting element: once each.
        EXPECT_EQ(CountingStyle::Calls(), 2);
    }
}

// A style stored by an older layout that had only some members.
struct OldStyle
{
    static const char* GetTypeString() { return "GUIStyle"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    EngineString m_Name;
    int32_t m_FontSize = 0;
    bool m_WordWrap = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_FontSize, "m_FontSize");
        transfer.Transfer(m_WordWrap, "m_WordWrap");
        transfer.Align();
    }
};

TEST_F(ScriptCurveStyleTransfers, TypeTreeReadTakesDefaultsForMissingMembersAndSkipsAbsentFields)
{
    struct Case
    {
        const char* label;
        bool stored; // whether the data holds the "style" field at all
    };
    for (const Case& c : {Case{"older style layout", true}, Case{"no style field", false}})
    {
        SCOPED_TRACE(c.label);
        OldStyle old;
        old.m_Name = "mast";
        old.m_FontSize = 21;
        old.m_WordWrap = true;
        int32_t other = 77;
        TypeTree stored;
        {
            TypeTreeBuildTransfer build(stored, 0);
            build.BeginTransfer("Base", "Driven", nullptr, kNoTransferFlags);
            build.Transfer(other, "other");
            if (c.stored)
                build.Transfer(old, "style");
            build.EndTransfer();
        }
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        {
            MemoryCacheWriter sink(bytes);
            BinaryWriteTransfer write;
            write.SetupWrite(sink, 0, kTargetPlatformInMemory);
            write.Transfer(other, "other");
            if (c.stored)
                write.Transfer(old, "style");
            write.CompleteWriting();
        }

        // The field's style had other values than the defaults.
        Ref<Palette> palette = Palette::New();
        Ref<CountingStyle> before = CountingStyle::New();
        GUIStyle& native = NativeOf<GUIStyle>(before);
        FillStyle(native, -3, -5);
        const GUIStyle previous = native;
        palette->style = before;
        CountingStyle::Calls() = 0;
        FieldDriver reader(Managed(palette), Palette::Class());
        reader.AddValue("style", kScriptGUIStyleField);
        reader.ReadTree(stored, ToVector(bytes));

        EXPECT_EQ(palette->style.object(), before.object());
        if (!c.stored)
        {
            EXPECT_TRUE(native == previous);
            EXPECT_EQ(CountingStyle::Calls(), 0);
            continue;
        }
        GUIStyle expected; // the defaults, with the stored members
        expected.m_Name = "mast";
        expected.m_FontSize = 21;
        expected.m_WordWrap = true;
        EXPECT_TRUE(native == expected);
        EXPECT_TRUE(native.m_RichText);
        EXPECT_EQ(CountingStyle::Calls(), 1);
    }
}

TEST_F(ScriptCurveStyleTransfers, StyleArrayReadGivesEveryElementAnObjectAndRunsTheHookOnEach)
{
    const Values values;
    StreamBuilder stream(false);
    stream.I32(3);
    for (int i = 0; i < 3; ++i)
        AppendStyle(stream, values.listStyle);

    struct Case
    {
        const char* label;
        int32_t existing; // counting styles already in a same-sized array; -1: no array
    };
    for (const Case& c : {Case{"no array", -1}, Case{"same count, counting styles", 3}})
    {
        SCOPED_TRACE(c.label);
        ScriptArrayRecord record;
        if (c.existing > 0)
            record = {NewArray(QE::GUIStyle::Class(), {Managed(CountingStyle::New()), Managed(CountingStyle::New()),
                                                       Managed(CountingStyle::New())}),
                      3};
        const ScriptingArrayPtr before = record.array;
        CountingStyle::Calls() = 0;
        Ref<Palette> palette = Palette::New();
        FieldDriver reader(Managed(palette), Palette::Class());
        reader.AddValueArray("style", QE::GUIStyle::Class(), kScriptGUIStyleField, record);
        reader.Read(stream.Data(), false);
        ASSERT_EQ(record.count, 3);
        EXPECT_EQ(record.array == before, c.existing > 0);
        for (int32_t i = 0; i < 3; ++i)
        {
            ASSERT_NE(ElementAt(record, i), nullptr) << i;
            EXPECT_TRUE(*NativeValueOfWrapper<GUIStyle>(ElementAt(record, i)) == values.listStyle) << i;
        }
        EXPECT_EQ(CountingStyle::Calls(), c.existing > 0 ? 3 : 0);
    }
}

// Maps identifiers through a table, as cloning does.
class TableFunctor : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) override
    {
        seen.push_back(instanceID);
        for (const auto& entry : table)
            if (entry.first == instanceID)
                return entry.second;
        return instanceID;
    }
    std::vector<std::pair<int32_t, int32_t>> table;
    std::vector<int32_t> seen;
};

TEST_F(ScriptCurveStyleTransfers, RemapPassesStyleReferencesAndKeepsEveryFieldAnObject)
{
    for (bool writeBack : {true, false})
    {
        SCOPED_TRACE(writeBack ? "write-back" : "visit only");
        Ref<Palette> palette = Palette::New();
        palette->style = QE::GUIStyle::New();
        GUIStyle& style = NativeOf<GUIStyle>(palette->style);
        style.GetState(GUIStyle::kActive).m_Background = PPtr<Object>(-20);
        style.m_Font = PPtr<Object>(-30);
        Ref<QE::GUIStyle> element = QE::GUIStyle::New();
        NativeOf<GUIStyle>(element).m_Font = PPtr<Object>(-20);
        ScriptArrayRecord styles{NewArray(QE::GUIStyle::Class(), {Managed(element), nullptr}), 2};
        FieldDriver driver(Managed(palette), Palette::Class());
        driver.AddValue("curve", kScriptAnimationCurveField);
        driver.AddValue("style", kScriptGUIStyleField);
        driver.AddValueArray("style", QE::GUIStyle::Class(), kScriptGUIStyleField, styles);
        TableFunctor functor;
        functor.table = {{-20, -21}, {-30, -31}};
        driver.Remap(functor, writeBack);

        // 9 references per style: 8 backgrounds and the font.
        EXPECT_EQ(functor.seen.size(), 27u);
        EXPECT_EQ(NativeOf<GUIStyle>(palette->style).GetState(GUIStyle::kActive).m_Background.GetInstanceID(),
                  writeBack ? -21 : -20);
        EXPECT_EQ(NativeOf<GUIStyle>(palette->style).m_Font.GetInstanceID(), writeBack ? -31 : -30);
        EXPECT_EQ(ElementAt(styles, 0), Managed(element));
        EXPECT_EQ(NativeOf<GUIStyle>(element).m_Font.GetInstanceID(), writeBack ? -21 : -20);
        ASSERT_NE(ElementAt(styles, 1), nullptr); // converted back: a null element becomes a default style
        EXPECT_TRUE(*NativeValueOfWrapper<GUIStyle>(ElementAt(styles, 1)) == GUIStyle());
        // A null curve field is given a new default curve.
        ASSERT_NE(palette->curve.object(), nullptr);
        ExpectSameCurve(NativeOf<AnimationCurve>(palette->curve), AnimationCurve());
    }
}

TEST_F(ScriptCurveStyleTransfers, AfterDeserializeHookIsOptional)
{
    InvokeGUIStyleAfterDeserialize(nullptr); // nothing happens
    Ref<QE::GUIStyle> plain = QE::GUIStyle::New();
    InvokeGUIStyleAfterDeserialize(Managed(plain)); // the class has no hook: skipped
    Ref<CountingStyle> counting = CountingStyle::New();
    CountingStyle::Calls() = 0;
    InvokeGUIStyleAfterDeserialize(Managed(counting));
    EXPECT_EQ(CountingStyle::Calls(), 1);
}
// ---- Command lists, files -----------------------------------------------------------------------

using CurveStyleTest::Rigging;

ScriptingClassPtr StyleClass()
{
    return QE::GUIStyle::Class();
}

// GUIStyle fields are stored only while the GUI module reports its style class; the scope puts
// back what was reported before it.
struct ScopedStyleClass
{
    ScopedStyleClass() : previous(GetScriptGUIStyleClassQuery()) { SetScriptGUIStyleClassQuery(&StyleClass); }
    ~ScopedStyleClass() { SetScriptGUIStyleClassQuery(previous); }
    ScriptGUIStyleClassQuery previous;
};

// Fills a rigging with the values; the style's hover background and font are `referenceID`.
void FillRigging(const Ref<Rigging>& rigging, const Values& values, int32_t referenceID)
{
    rigging->curve = QE::AnimationCurve::New();
    NativeOf<AnimationCurve>(rigging->curve) = values.curve;
    rigging->gradient = QE::Gradient::New();
    NativeOf<Gradient>(rigging->gradient) = values.gradient;
    rigging->padding = QE::RectOffset::New(1, -2, 3, 4);
    rigging->style = QE::GUIStyle::New();
    GUIStyle& style = NativeOf<GUIStyle>(rigging->style);
    style = values.style;
    style.GetState(GUIStyle::kHover).m_Background = PPtr<Object>(referenceID);
    style.m_Font = PPtr<Object>(referenceID);
    rigging->curves = System::Collections::Generic::List<Ref<QE::AnimationCurve>>::New();
    rigging->curves->Add(QE::AnimationCurve::New());
    NativeOf<AnimationCurve>((*rigging->curves)[0]) = values.listCurve;
    rigging->curves->Add(nullptr);
    rigging->offsets = scriptrt::Array<Ref<QE::RectOffset>>::New(2);
    (*rigging->offsets)[1] = QE::RectOffset::New(5, 6, 7, 8);
    rigging->styles = scriptrt::Array<Ref<QE::GUIStyle>>::New(1);
    (*rigging->styles)[0] = QE::GUIStyle::New();
    NativeOf<GUIStyle>((*rigging->styles)[0]) = values.listStyle;
    // "gradients" stays null: written as an empty array.
}

// Checks a rigging read back from FillRigging's values; `referenceID` is what the style's
// references read as.
void ExpectRigging(const Ref<Rigging>& rigging, const Values& values, int32_t referenceID)
{
    ASSERT_NE(rigging->curve.object(), nullptr);
    ExpectSameCurve(NativeOf<AnimationCurve>(rigging->curve), values.curve);
    EXPECT_TRUE(NativeOf<Gradient>(rigging->gradient) == values.gradient);
    EXPECT_TRUE(NativeOf<RectOffset>(rigging->padding) == values.padding);
    GUIStyle expectedStyle = values.style;
    expectedStyle.GetState(GUIStyle::kHover).m_Background = PPtr<Object>(referenceID);
    expectedStyle.m_Font = PPtr<Object>(referenceID);
    EXPECT_TRUE(NativeOf<GUIStyle>(rigging->style) == expectedStyle);
    ASSERT_NE(rigging->curves.object(), nullptr);
    ASSERT_EQ(rigging->curves->get_Count(), 2);
    ExpectSameCurve(NativeOf<AnimationCurve>((*rigging->curves)[0]), values.listCurve);
    ExpectSameCurve(NativeOf<AnimationCurve>((*rigging->curves)[1]), AnimationCurve());
    ASSERT_NE(rigging->offsets.object(), nullptr);
    ASSERT_EQ(rigging->offsets->get_Length(), 2);
    EXPECT_TRUE(NativeOf<RectOffset>((*rigging->offsets)[0]) == RectOffset());
    EXPECT_TRUE(NativeOf<RectOffset>((*rigging->offsets)[1]) == RectOffset(5, 6, 7, 8));
    ASSERT_NE(rigging->styles.object(), nullptr);
    ASSERT_EQ(rigging->styles->get_Length(), 1);
    EXPECT_TRUE(NativeOf<GUIStyle>((*rigging->styles)[0]) == values.listStyle);
    ASSERT_NE(rigging->gradients.object(), nullptr);
    EXPECT_EQ(rigging->gradients->get_Length(), 0);
}

TEST_F(ScriptCurveStyleTransfers, FieldsRoundTripThroughCommandListsInBothByteOrdersAndTypeTrees)
{
    ScopedStyleClass styleClass;
    const Values values;
    Ref<Rigging> source = Rigging::New();
    FillRigging(source, values, -7);
    const ScriptingObjectPtr instance = Managed(source);

    StreamBuilder little(false);
    StreamBuilder big(true);
    for (StreamBuilder* stream : {&little, &big})
    {
        AppendCurve(*stream, values.curve);
        AppendGradient(*stream, values.gradient);
        AppendOffset(*stream, values.padding);
        GUIStyle style = values.style;
        style.GetState(GUIStyle::kHover).m_Background = PPtr<Object>(-7);
        style.m_Font = PPtr<Object>(-7);
        AppendStyle(*stream, style);
        stream->I32(2);
        AppendCurve(*stream, values.listCurve);
        AppendCurve(*stream, AnimationCurve());
        stream->I32(2);
        AppendOffset(*stream, RectOffset());
        AppendOffset(*stream, RectOffset(5, 6, 7, 8));
        stream->I32(1);
        AppendStyle(*stream, values.listStyle);
        stream->I32(0);
    }

    dynamic_array<uint8_t> written(kMemTempAlloc);
    {
        MemoryCacheWriter sink(written);
        BinaryWriteTransfer transfer;
        transfer.SetupWrite(sink, 0, kTargetPlatformInMemory);
        TransferScriptInstance(transfer, instance, Rigging::Class(), nullptr);
        transfer.CompleteWriting();
    }
    EXPECT_EQ(ToVector(written), little.Data());

    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const std::vector<uint8_t>& bytes = bigEndian ? big.Data() : little.Data();
        Ref<Rigging> target = Rigging::New();
        MemoryCacheReader cache(bytes.data(), bytes.size());
        if (bigEndian)
        {
            BinaryReadTransfer<true> transfer;
            transfer.SetupRead(cache, 0, bytes.size(), kSwapEndianess, kMemTempAlloc);
            TransferScriptInstance(transfer, Managed(target), Rigging::Class(), nullptr);
            EXPECT_EQ(transfer.End(), bytes.size());
        }
        else
        {
            BinaryReadTransfer<false> transfer;
            transfer.SetupRead(cache, 0, bytes.size(), 0, kMemTempAlloc);
            TransferScriptInstance(transfer, Managed(target), Rigging::Class(), nullptr);
            EXPECT_EQ(transfer.End(), bytes.size());
        }
        ExpectRigging(target, values, -7);
    }

    TypeTree tree;
    {
        TypeTreeBuildTransfer build(tree, 0);
        build.BeginTransfer("Base", "Rigging", nullptr, kNoTransferFlags);
        TransferScriptInstance(build, instance, Rigging::Class(), nullptr);
        build.EndTransfer();
    }
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "type tree, big-endian" : "type tree, little-endian");
        const std::vector<uint8_t>& bytes = bigEndian ? big.Data() : little.Data();
        Ref<Rigging> target = Rigging::New();
        MemoryCacheReader cache(bytes.data(), bytes.size());
        TypeTreeReadTransfer transfer;
        ASSERT_TRUE(transfer.SetupRead(cache, tree.Root(), 0, bytes.size(),
                                       bigEndian ? static_cast<uint32_t>(kSwapEndianess) : 0u, kMemTempAlloc));
        ConversionFunction* converter = nullptr;
        ASSERT_NE(transfer.BeginTransfer("Base", "Rigging", &converter, 1), 0);
        TransferScriptInstance(transfer, Managed(target), Rigging::Class(), nullptr);
        transfer.EndTransfer();
        EXPECT_FALSE(transfer.IsOutOfBounds());
        ExpectRigging(target, values, -7);
    }
}

TEST_F(ScriptCurveStyleTransfers, FieldsRoundTripThroughASerializedFile)
{
    ScopedStyleClass styleClass;
    const Values values;
    for (bool typeTrees : {false, true})
    {
        SCOPED_TRACE(typeTrees ? "with type trees" : "without type trees");
        ScopedSerializedFiles files("script_curves_styles");
        const std::string path = files.PathOf("rigging.assets");
        {
            // The style's background and font name a text asset of the same file.
            TextAsset* font =
                static_cast<TextAsset*>(Object::Produce(TypeOf<TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
            Ref<Rigging> rigging = Rigging::New();
            FillRigging(rigging, values, font->GetInstanceID());
            ScriptFieldHolder* holder = static_cast<ScriptFieldHolder*>(
                Object::Produce(TypeOf<ScriptFieldHolder>(), 0, kMemBaseObject, kCreateObjectDefault));
            holder->SetInstance(Managed(rigging), Rigging::Class(), nullptr);
            SerializedFileWriter::Settings settings;
            settings.typeTrees = typeTrees;
            SerializedFileWriter writer(settings);
            {
                TablePersistentManager ids;
                ids.table = {{font->GetInstanceID(), 0, 1}};
                writer.AddObject(*font, 1);
                writer.AddObject(*holder, 2);
            }
            ASSERT_TRUE(writer.WriteToFile(path.c_str()));
            Object::Destroy(holder);
            Object::Destroy(font);
        }

        ScriptFieldHolder::s_ClassForRead = Rigging::Class();
        Object* loaded = files.Load(path, 2);
        ScriptFieldHolder::s_ClassForRead = nullptr;
        ASSERT_NE(loaded, nullptr);
        Ref<Rigging> rigging = scriptrt::FromObject<Rigging>(
            reinterpret_cast<System::Object*>(static_cast<ScriptFieldHolder*>(loaded)->GetInstance()));
        ASSERT_NE(rigging.object(), nullptr);
        // The references were stored as (0, 1) and read back as the identifier of the loaded text.
        const int32_t fontID = files.Manager().InstanceIDForPathAndLocalID(path.c_str(), 1);
        ExpectRigging(rigging, values, fontID);
        files.Loaded(path, 1);
    }
}
} // namespace
