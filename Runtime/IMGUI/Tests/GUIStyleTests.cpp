// The native style record: its defaults and its stored form in every transfer kind.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeIterator.h"

namespace
{
std::vector<uint8_t> Write(GUIStyle& style)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, 0, kTargetPlatformInMemory);
    transfer.Transfer(style, "Base");
    transfer.CompleteWriting();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

template<bool kSwap>
size_t Read(GUIStyle& style, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer<kSwap> transfer;
    transfer.SetupRead(source, 0, bytes.size(), 0, kMemTempAlloc);
    transfer.Transfer(style, "Base");
    return transfer.End();
}

// Builds a stream by hand, in either byte order, so a fault shared by writer and reader shows.
class StreamBuilder
{
public:
    explicit StreamBuilder(bool bigEndian) : m_BigEndian(bigEndian) {}
    template<class T>
    StreamBuilder& Put(T value)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes.push_back(raw[m_BigEndian ? sizeof(T) - 1 - i : i]);
        return *this;
    }
    StreamBuilder& Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    std::vector<uint8_t> bytes;

private:
    bool m_BigEndian;
};

// A style with a distinct value in every stored field.
GUIStyle MakeDistinctStyle()
{
    GUIStyle style;
    style.m_Name = "ab";
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        style.GetState(i).m_Background.SetInstanceID(100 + i);
        style.GetState(i).m_TextColor = ColorRGBAf(0.5f, float(i), 0.25f, 0.75f);
    }
    for (int i = 0; i < GUIStyle::kOffsetCount; ++i)
        style.GetOffset(i) = RectOffset(10 * i + 1, 10 * i + 2, 10 * i + 3, -(10 * i + 4));
    style.m_Font.SetInstanceID(200);
    style.m_FontSize = 14;
    style.m_FontStyle = 2;
    style.m_Alignment = 4;
    style.m_WordWrap = true;
    style.m_RichText = false;
    style.m_Clipping = 1;
    style.m_ImagePosition = 3;
    style.m_ContentOffset = Vector2f(1.5f, -2.5f);
    style.m_FixedWidth = 30.0f;
    style.m_FixedHeight = 12.0f;
    style.m_StretchWidth = false;
    style.m_StretchHeight = true;
    return style;
}

// The stream of MakeDistinctStyle, in the field order and alignment of the stored form.
std::vector<uint8_t> DistinctStyleStream(bool bigEndian)
{
    StreamBuilder s(bigEndian);
    s.Put<int32_t>(2).Put<char>('a').Put<char>('b').Align();
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
        s.Put<int32_t>(100 + i).Put<int64_t>(0).Put(0.5f).Put(float(i)).Put(0.25f).Put(0.75f);
    for (int i = 0; i < GUIStyle::kOffsetCount; ++i)
        s.Put<int32_t>(10 * i + 1).Put<int32_t>(10 * i + 2).Put<int32_t>(10 * i + 3).Put<int32_t>(-(10 * i + 4));
    s.Put<int32_t>(200).Put<int64_t>(0);
    s.Put<int32_t>(14).Put<int32_t>(2).Put<int32_t>(4);
    s.Put<uint8_t>(1).Put<uint8_t>(0).Align();
    s.Put<int32_t>(1).Put<int32_t>(3);
    s.Put(1.5f).Put(-2.5f).Put(30.0f).Put(12.0f);
    s.Put<uint8_t>(0).Put<uint8_t>(1).Align();
    return s.bytes;
}
} // namespace

TEST(GUIStyle, NewStyleHasTheDocumentedDefaults)
{
    const GUIStyle style;
    EXPECT_TRUE(style.m_Name.empty());
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        EXPECT_EQ(style.GetState(i).m_Background.GetInstanceID(), 0) << "state " << i;
        const ColorRGBAf& c = style.GetState(i).m_TextColor;
        EXPECT_EQ(c.r, 0.0f);
        EXPECT_EQ(c.g, 0.0f);
        EXPECT_EQ(c.b, 0.0f);
        EXPECT_EQ(c.a, 1.0f) << "state " << i;
    }
    for (int i = 0; i < GUIStyle::kOffsetCount; ++i)
        EXPECT_EQ(style.GetOffset(i), RectOffset()) << "offset " << i;
    EXPECT_TRUE(style.m_Font.IsNull());
    EXPECT_TRUE(style.m_RichText);
    EXPECT_TRUE(style.m_StretchWidth);
    EXPECT_FALSE(style.m_StretchHeight);
    EXPECT_FALSE(style.m_WordWrap);
    EXPECT_EQ(style.m_Alignment, 0);
    EXPECT_EQ(style.m_Clipping, 0);
    EXPECT_EQ(style.m_ImagePosition, 0);
    EXPECT_EQ(style.m_FontSize, 0);
    EXPECT_EQ(style.m_FontStyle, 0);
    EXPECT_EQ(style.m_FixedWidth, 0.0f);
    EXPECT_EQ(style.m_FixedHeight, 0.0f);
    EXPECT_EQ(style.m_ContentOffset.x, 0.0f);
    EXPECT_EQ(style.m_ClipOffset.y, 0.0f);
}

TEST(GUIStyle, StreamHasTheStoredFieldOrderAndAlignment)
{
    GUIStyle style = MakeDistinctStyle();
    EXPECT_EQ(Write(style), DistinctStyleStream(false));
}

TEST(GUIStyle, ReadsItsStreamInBothByteOrders)
{
    const GUIStyle expected = MakeDistinctStyle();
    struct Case
    {
        bool bigEndian;
    } cases[] = {{false}, {true}};
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> bytes = DistinctStyleStream(c.bigEndian);
        GUIStyle read;
        read.m_ClipOffset = Vector2f(7.0f, 8.0f); // not stored: a read leaves it alone
        const size_t end = c.bigEndian ? Read<true>(read, bytes) : Read<false>(read, bytes);
        EXPECT_EQ(end, bytes.size()) << "big endian " << c.bigEndian;
        read.m_ClipOffset = Vector2f(0.0f, 0.0f);
        EXPECT_TRUE(read == expected) << "big endian " << c.bigEndian;
    }
}

TEST(GUIStyle, TypeTreeNamesTypesAndFlagsOfTheStoredForm)
{
    GUIStyle style;
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, 0);
    transfer.Transfer(style, "Base");

    struct Expected
    {
        const char* path;
        const char* type;
        int32_t byteSize;
        uint32_t metaFlags;
    } cases[] = {
        {"m_Name", "string", -1, kAlignBytesFlag | kAnyChildUsesAlignBytesFlag},
        {"m_Normal", "GUIStyleState", 28, 0},
        {"m_Normal.m_Background", "PPtr<Texture2D>", 12, 0},
        {"m_Normal.m_Background.m_FileID", "int", 4, kHideInEditorMask},
        {"m_Normal.m_Background.m_PathID", "SInt64", 8, kHideInEditorMask},
        {"m_Normal.m_TextColor", "ColorRGBA", 16, kFlowStyleFlag},
        {"m_Normal.m_TextColor.a", "float", 4, kFlowStyleFlag | kHideInEditorMask},
        {"m_OnFocused", "GUIStyleState", 28, 0},
        {"m_Border", "RectOffset", 16, 0},
        {"m_Overflow.m_Bottom", "int", 4, 0},
        {"m_Font", "PPtr<Font>", 12, 0},
        {"m_FontStyle", "int", 4, 0},
        {"m_WordWrap", "bool", 1, 0},
        {"m_RichText", "bool", 1, kAlignBytesFlag},
        {"m_TextClipping", "int", 4, 0},
        {"m_ContentOffset", "Vector2f", 8, kFlowStyleFlag},
        {"m_ContentOffset.y", "float", 4, kFlowStyleFlag},
        {"m_StretchWidth", "bool", 1, 0},
        {"m_StretchHeight", "bool", 1, kAlignBytesFlag},
    };
    EXPECT_STREQ(tree.Root().TypeName(), "GUIStyle");
    EXPECT_EQ(tree.Root().GetNode().m_Version, 1);
    for (const Expected& e : cases)
    {
        const TypeTreeIterator it = tree.Root().FindByPath(e.path);
        ASSERT_FALSE(it.IsNull()) << e.path;
        EXPECT_STREQ(it.TypeName(), e.type) << e.path;
        EXPECT_EQ(it.GetNode().m_ByteSize, e.byteSize) << e.path;
        EXPECT_EQ(it.GetNode().m_MetaFlag, e.metaFlags) << e.path;
    }
    // The clip offset is run-time state only.
    EXPECT_TRUE(tree.Root().FindByPath("m_ClipOffset").IsNull());

    // Fields in stored order.
    const char* const order[] = {
        "m_Name",         "m_Normal",       "m_Hover",         "m_Active",        "m_Focused",    "m_OnNormal",
        "m_OnHover",      "m_OnActive",     "m_OnFocused",     "m_Border",        "m_Margin",     "m_Padding",
        "m_Overflow",     "m_Font",         "m_FontSize",      "m_FontStyle",     "m_Alignment",  "m_WordWrap",
        "m_RichText",     "m_TextClipping", "m_ImagePosition", "m_ContentOffset", "m_FixedWidth", "m_FixedHeight",
        "m_StretchWidth", "m_StretchHeight"};
    size_t i = 0;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next(), ++i)
    {
        ASSERT_LT(i, std::size(order));
        EXPECT_STREQ(child.Name(), order[i]);
    }
    EXPECT_EQ(i, std::size(order));
}

namespace
{
class AnsweringFunctor : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags) override
    {
        seen.push_back(instanceID);
        return instanceID + 1000;
    }
    std::vector<int32_t> seen;
};
} // namespace

TEST(GUIStyle, RemapVisitsEveryBackgroundAndTheFont)
{
    GUIStyle style = MakeDistinctStyle();
    AnsweringFunctor functor;
    ReferenceRemapTransfer transfer(kNoTransferOptions, true);
    transfer.SetGenerateIDFunctor(&functor);
    transfer.Transfer(style, "Base");

    EXPECT_EQ(functor.seen, (std::vector<int32_t>{100, 101, 102, 103, 104, 105, 106, 107, 200}));
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
        EXPECT_EQ(style.GetState(i).m_Background.GetInstanceID(), 1100 + i);
    EXPECT_EQ(style.m_Font.GetInstanceID(), 1200);
    EXPECT_EQ(style.m_FontSize, 14) << "plain values are not touched";
}
