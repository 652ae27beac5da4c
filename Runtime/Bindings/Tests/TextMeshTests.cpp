// TextRenderingPrivate::TextMesh and GUIText over a real dynamic font, with the engine's class
// list (component rules, mesh renderers, GUI layers): where the anchor and alignment put the text,
// the renderer hand-over, the stored form, font fallbacks and texture rebuilds; then both as script
// code sees them through QuellinEngine.TextMesh and QuellinEngine.GUIText.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "Kits/SystemShell/UIKit/SystemFonts.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Bindings/Tests/TextTestFonts.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/GUI/GUIElement.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextPlacement.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptAPI/Font.h"
#include "ScriptAPI/GUIText.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/TextMesh.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"
#include "scriptrt/String.h"

using scriptrt::Ref;
using TextRendering::Font;
using TextRenderingPrivate::GUIText;
using TextRenderingPrivate::TextMesh;

namespace
{
constexpr int32_t kTextMeshClassID = 102;
constexpr int32_t kGUITextClassID = 132;

Font* s_Builtin = nullptr;

int32_t ClassID(const char* name)
{
    return TypeManager::Get().ClassNameToClassID(name);
}
Font* BuiltinLookup()
{
    return s_Builtin;
}

struct Box
{
    float minX, minY, maxX, maxY;
};

std::vector<Vector3f> Positions(const Mesh& mesh)
{
    std::vector<Vector3f> out(mesh.GetVertexCount());
    if (!out.empty())
        mesh.GetVerticesAsFloat3(out.data());
    return out;
}

std::vector<Vector2f> UVs(const Mesh& mesh)
{
    std::vector<Vector2f> out(mesh.GetVertexCount());
    if (!out.empty())
        mesh.ExtractChannelForScript(3, 0, 2, out.data());
    return out;
}

// The box of vertices [first, first + count) after `m`.
Box BoxOf(const std::vector<Vector3f>& v, size_t first, size_t count, const Matrix4x4f& m = Matrix4x4f::identity)
{
    Box b{1e30f, 1e30f, -1e30f, -1e30f};
    for (size_t i = first; i < first + count && i < v.size(); ++i)
    {
        const Vector3f p = m.MultiplyPoint3(v[i]);
        b.minX = std::min(b.minX, p.x);
        b.maxX = std::max(b.maxX, p.x);
        b.minY = std::min(b.minY, p.y);
        b.maxY = std::max(b.maxY, p.y);
    }
    return b;
}

class TextComponents : public testing::Test
{
protected:
    void SetUp() override
    {
        if (FindSystemFont("Liberation Sans", false, false).path.empty())
            GTEST_SKIP() << "Liberation Sans is not installed (scripts/install-deps)";
        font = MakeFont("Sans");
        builtin = MakeFont("Builtin");
        s_Builtin = builtin;
        TextRendering::SetBuiltinFontLookup(&BuiltinLookup);
        CameraHooks hooks;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = 800;
            h = 600;
        };
        SetCameraHooks(hooks);
        ClearGUIElementRegistry();
        // Room for font textures to grow, as on a device.
        savedMaxTextureSize = GetGraphicsCaps().maxTextureSize;
        GetGraphicsCaps().maxTextureSize = 4096;
    }
    void TearDown() override
    {
        GetGraphicsCaps().maxTextureSize = savedMaxTextureSize;
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (Object::IDToPointer(it->first) == it->second)
                DestroyObjectChecked(it->second, true);
        TextRendering::TextMeshGeneratorCache::Flush();
        TextRendering::SetBuiltinFontLookup(nullptr);
        s_Builtin = nullptr;
        SetCameraHooks(CameraHooks());
        ClearGUIElementRegistry();
    }

    template<class T>
    T* Keep(T* object)
    {
        objects.emplace_back(object->GetInstanceID(), object);
        return object;
    }
    Font* MakeFont(const char* name)
    {
        const TextTestFont made = MakeTextTestFont(name);
        Keep(made.texture);
        Material* material = Keep(Material::CreateEmpty(4, kMemBaseObject));
        material->SetName((std::string(name) + " Material").c_str());
        made.font->SetMaterial(material->GetInstanceID());
        return Keep(made.font);
    }
    GameObject& MakeObject(const char* name)
    {
        GameObject& go = MakeGameObject(name);
        Keep(&go);
        return go;
    }
    // A text mesh added through the component rules (its MeshRenderer first).
    TextMesh* AddTextMesh(const char* name, const char* text, Font* with)
    {
        GameObject& go = MakeObject(name);
        EngineString error;
        auto* mesh = static_cast<TextMesh*>(AddComponentChecked(go, kTextMeshClassID, nullptr, &error));
        EXPECT_NE(mesh, nullptr) << error.c_str();
        if (with != nullptr)
            mesh->SetFont(with->GetInstanceID());
        mesh->SetText(text);
        return mesh;
    }
    GUIText* AddGUIText(const char* name, const char* text, Vector3f position)
    {
        GameObject& go = MakeObject(name);
        static_cast<Transform*>(go.GetTransformComponent())->SetLocalPosition(position);
        auto* element = static_cast<GUIText*>(AddComponentChecked(go, kGUITextClassID, nullptr, nullptr));
        element->SetFont(font->GetInstanceID());
        element->SetText(text);
        return element;
    }
    // The generator entry a text mesh or GUI text of these settings lays out with.
    TextRendering::TextPlacement Placed(const char* text, int32_t anchor, int32_t alignment, bool pixelSnap)
    {
        TextRendering::TextPlacementSettings settings;
        settings.anchor = anchor;
        settings.alignment = alignment;
        settings.pixelSnap = pixelSnap;
        TextRendering::TextPlacement placed;
        EXPECT_TRUE(TextRendering::PlaceText(text, *font, settings, placed));
        return placed;
    }

    int32_t savedMaxTextureSize = 0;
    Font* font = nullptr;
    Font* builtin = nullptr;
    std::vector<std::pair<int32_t, ::Object*>> objects;
};

using TextMeshTest = TextComponents;
using GUITextTest = TextComponents;
using TextComponentScript = TextComponents;
} // namespace

// ---- TextMesh -------------------------------------------------------------------------------

TEST_F(TextMeshTest, SettersRebuildOnlyOnAChange)
{
    TextMesh* mesh = AddTextMesh("Sign", "Harbour", font);
    struct Case
    {
        const char* what;
        std::function<void()> set;
        uint32_t rebuilds;
    };
    const Case cases[] = {
        {"same text", [&] { mesh->SetText("Harbour"); }, 0},
        {"new text", [&] { mesh->SetText("Harbour!"); }, 1},
        {"same font", [&] { mesh->SetFont(font->GetInstanceID()); }, 0},
        {"other font", [&] { mesh->SetFont(builtin->GetInstanceID()); }, 1},
        {"same alignment", [&] { mesh->SetAlignment(0); }, 0},
        {"alignment", [&] { mesh->SetAlignment(2); }, 1},
        {"same anchor", [&] { mesh->SetAnchor(0); }, 0},
        {"anchor", [&] { mesh->SetAnchor(7); }, 1},
        {"same size", [&] { mesh->SetCharacterSize(1.0f); }, 0},
        {"size", [&] { mesh->SetCharacterSize(0.5f); }, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const uint32_t before = mesh->GetRebuildCount();
        c.set();
        EXPECT_EQ(mesh->GetRebuildCount() - before, c.rebuilds);
    }
}

TEST_F(TextMeshTest, AnchorAndAlignmentPlaceTheBlockOnTheOrigin)
{
    // One font pixel is 0.1 (pixel scale) x character size; y points up.
    struct Case
    {
        int16_t anchor, alignment;
        float boxX, boxY; // where the block's box sits, in box sizes from the origin (min corner)
    };
    const Case cases[] = {
        {4, 1, -0.5f, -0.5f}, // middle centre: centred on the origin
        {0, 2, 0.0f, -1.0f},  // upper left: the upper-left corner on the origin
        {8, 0, -1.0f, 0.0f},  // lower right: the lower-right corner on the origin
        {1, 0, -0.5f, -1.0f}, // upper centre
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.anchor) + " / " + std::to_string(c.alignment));
        TextMesh* text = AddTextMesh("Sign", "", font);
        text->SetAnchor(c.anchor);
        text->SetAlignment(c.alignment);
        text->SetText("Ab\nlonger line");
        const AABB& bounds = text->GetMesh()->GetBounds();
        const Vector3f size = bounds.GetExtent() * 2.0f;
        const Vector3f min = bounds.GetCenter() - bounds.GetExtent();
        EXPECT_GT(size.x, 1.0f);
        EXPECT_NEAR(min.x, c.boxX * size.x, 1e-3f);
        EXPECT_NEAR(min.y, c.boxY * size.y, 1e-3f);
        // The glyphs stay inside the box.
        const Box glyphs = BoxOf(Positions(*text->GetMesh()), 0, text->GetMesh()->GetVertexCount());
        EXPECT_GE(glyphs.minX, min.x - 0.15f); // a side bearing: under 1.5 font pixels
        EXPECT_LE(glyphs.maxX, min.x + size.x + 0.15f);
    }
}

TEST_F(TextMeshTest, RightAlignedLinesEndTogether)
{
    TextMesh* text = AddTextMesh("Sign", "", font);
    text->SetAlignment(2);
    text->SetText("Ab\nlonger line");
    const std::vector<Vector3f> v = Positions(*text->GetMesh());
    const Box first = BoxOf(v, 0, 8);          // "Ab"
    const Box last = BoxOf(v, 12, 4 * 11);     // "longer line"
    EXPECT_NEAR(first.maxX, last.maxX, 0.15f); // within a side bearing
    EXPECT_GT(first.minX, last.minX + 1.0f);
    const AABB& bounds = text->GetMesh()->GetBounds();
    EXPECT_NEAR(bounds.GetCenter().x - bounds.GetExtent().x, 0.0f, 1e-3f);
}

TEST_F(TextMeshTest, CharacterSizeScalesByThePixelScaleAndMirrorsY)
{
    ASSERT_FLOAT_EQ(font->GetContents().m_PixelScale, 0.1f);
    TextMesh* text = AddTextMesh("Sign", "", font);
    text->SetCharacterSize(2.0f);
    text->SetText("Wave");
    const std::vector<Vector3f> got = Positions(*text->GetMesh());
    const std::vector<Vector3f> layout = Positions(*Placed("Wave", 0, 0, false).entry->GetMesh());
    ASSERT_EQ(got.size(), layout.size());
    ASSERT_FALSE(got.empty());
    for (size_t i = 0; i < got.size(); ++i)
    {
        EXPECT_NEAR(got[i].x, 0.2f * layout[i].x, 1e-4f);
        EXPECT_NEAR(got[i].y, -0.2f * layout[i].y, 1e-4f);
    }
}

TEST_F(TextMeshTest, RendererGetsTheMeshAndTheFontsMaterial)
{
    // A bare object: the rules add the renderer first, and the renderer gets the font's material
    // in slot 0 and the mesh.
    TextMesh* text = AddTextMesh("Bare", "Quay", font);
    GameObject& bare = *text->GetGameObjectPtr();
    auto* renderer = bare.QueryComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetSharedMesh(), text->GetMesh()->GetInstanceID());
    // The slot is filled when the text mesh joins, before any font is set: the built-in font's.
    ASSERT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetMaterialInstanceID(0), builtin->GetMaterial());
    // That renderer cannot go while the text mesh needs it.
    LogRecorder log;
    DestroyObjectChecked(renderer, false);
    EXPECT_EQ(bare.QueryComponent<MeshRenderer>(), renderer);
    EXPECT_EQ(log.Count(kLogTypeError, "Can't remove MeshRenderer because TextMesh depends on it"), 1u);

    // A valid first material stays.
    GameObject& painted = MakeObject("Painted");
    auto* own = static_cast<MeshRenderer*>(AddComponentChecked(painted, ClassID("MeshRenderer"), nullptr, nullptr));
    Material* paint = Keep(Material::CreateEmpty(4, kMemBaseObject));
    own->SetMaterialCount(1);
    own->SetMaterial(paint->GetInstanceID(), 0);
    auto* kept = static_cast<TextMesh*>(AddComponentChecked(painted, kTextMeshClassID, nullptr, nullptr));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(own->GetMaterialInstanceID(0), paint->GetInstanceID());

    // A renderer added after the text mesh (one loaded without it) hears of it and gets the mesh.
    GameObject& late = MakeObject("Late");
    auto* first = static_cast<TextMesh*>(AddComponentOfClass(late, kTextMeshClassID));
    first->ResetToDefaults();
    first->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    first->SetText("Late");
    ASSERT_EQ(late.QueryComponent<MeshRenderer>(), nullptr);
    auto* added = static_cast<MeshRenderer*>(AddComponentChecked(late, ClassID("MeshRenderer"), nullptr, nullptr));
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(added->GetMaterialCount(), 1);
    EXPECT_EQ(added->GetSharedMesh(), first->GetMesh()->GetInstanceID());
    EXPECT_EQ(added->GetMaterialInstanceID(0), PPtr<Material>(builtin->GetMaterial()).GetInstanceID());
}

TEST_F(TextMeshTest, MaterialTagsGiveOneSubMeshPerIndex)
{
    TextMesh* text = AddTextMesh("Flag", "Flag <material=1>XX</material> and <material=2>Y</material>", font);
    EXPECT_EQ(text->GetMesh()->GetSubMeshCount(), 3);
    TextMesh* plain = AddTextMesh("Plain", "No tags", font);
    EXPECT_EQ(plain->GetMesh()->GetSubMeshCount(), 1);
}

TEST_F(TextMeshTest, StoredLayoutHasVersionThreeFieldsInOrder)
{
    auto* text = Keep(NewObject<TextMesh>());
    text->ResetToDefaults();
    text->SetText("Hi");
    text->OffsetZ() = 0.5f;
    text->SetCharacterSize(2.0f);
    text->LineSpacing() = 1.25f;
    text->SetAnchor(4);
    text->SetAlignment(1);
    text->TabSize() = 8.0f;
    text->FontSize() = 20;
    text->FontStyle() = 1;
    text->RichText() = false;
    text->SetFont(font->GetInstanceID());
    text->Color() = ColorRGBA32(0x11, 0x22, 0x33, 0x44);
    StoredBytes g;
    g.Ref();                                        // m_GameObject
    g.Str("Hi");                                    // aligned
    g.F32(0.5f).F32(2.0f).F32(1.25f);               // offset z, character size, line spacing
    g.U8(4).U8(0).U8(1).U8(0);                      // anchor, alignment (SInt16)
    g.F32(8.0f).I32(20).I32(1).Bool(false).Align(); // tab size, font size, style, rich text
    g.I32(font->GetInstanceID()).I64(0);            // m_Font: the instance identifier in memory
    g.U8(0x11).U8(0x22).U8(0x33).U8(0x44);
    const std::vector<uint8_t> written = WriteBytes(*text);
    EXPECT_EQ(FirstDifference(written, g.bytes), -1);

    TypeTree tree = TreeOf(*text);
    EXPECT_EQ(tree.GetNode(tree.Root()).m_Version, 3);

    // The swapped reader swaps the colour word.
    StoredBytes s(true);
    s.Ref().Str("Hi").F32(0.5f).F32(2.0f).F32(1.25f);
    const int16_t anchor = 4, alignment = 1;
    s.Raw(&anchor, 2).Raw(&alignment, 2);
    s.F32(8.0f).I32(20).I32(1).Bool(false).Align().I32(font->GetInstanceID()).I64(0);
    s.U8(0x11).U8(0x22).U8(0x33).U8(0x44);
    auto* swapped = Keep(NewObject<TextMesh>());
    ASSERT_TRUE(ReadBytes(*swapped, s.bytes, true));
    EXPECT_EQ(swapped->GetAnchor(), 4);
    EXPECT_EQ(swapped->GetAlignment(), 1);
    EXPECT_EQ(swapped->FontSize(), 20);
    EXPECT_EQ(swapped->Color().r, 0x44);
    EXPECT_EQ(swapped->Color().a, 0x11);

    // A stored tree without m_TabSize keeps the value the object had.
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        if (std::string(it.Name()) == "m_TabSize")
            tree.SetName(it, "m_RetiredField");
    }
    auto* older = Keep(NewObject<TextMesh>());
    older->ResetToDefaults();
    older->TabSize() = 3.0f;
    ASSERT_TRUE(ReadThroughTree(*older, tree, written));
    EXPECT_FLOAT_EQ(older->TabSize(), 3.0f);
    EXPECT_EQ(older->FontSize(), 20);
    EXPECT_EQ(older->Color().g, 0x22);
}

TEST_F(TextMeshTest, AFontTextureRebuildRelaysEveryTextMesh)
{
    TextMesh* first = AddTextMesh("First", "Anchor chain", font);
    const uint32_t before = first->GetRebuildCount();
    // Every printable character at a large size cannot fit the font's texture: it is rebuilt.
    std::string every;
    for (char c = 33; c < 127; ++c)
        every += c;
    TextMesh* second = AddTextMesh("Second", "", font);
    second->FontSize() = 120;
    const uint32_t widthBefore = font->GetContents().m_TexWidth;
    second->SetText(every);
    EXPECT_GT(font->GetContents().m_TexWidth * font->GetContents().m_TexHeight, widthBefore * 256u);
    EXPECT_GT(second->GetMesh()->GetVertexCount(), 300u);
    EXPECT_GT(first->GetRebuildCount(), before);
    // The first mesh's coordinates are those of a fresh layout in the rebuilt texture.
    TextRendering::TextMeshGeneratorCache::Flush();
    const std::vector<Vector2f> fresh = UVs(*Placed("Anchor chain", 0, 0, false).entry->GetMesh());
    const std::vector<Vector2f> uvs = UVs(*first->GetMesh());
    ASSERT_EQ(uvs.size(), fresh.size());
    bool anyInside = false;
    for (size_t i = 0; i < uvs.size(); ++i)
    {
        EXPECT_FLOAT_EQ(uvs[i].x, fresh[i].x);
        EXPECT_FLOAT_EQ(uvs[i].y, fresh[i].y);
        anyInside = anyInside || (uvs[i].x > 0.0f && uvs[i].x <= 1.0f);
    }
    EXPECT_TRUE(anyInside);
}

TEST_F(TextMeshTest, BadFontsAndLongTexts)
{
    // A font destroyed under the text mesh: the next rebuild uses the built-in font.
    Font* doomed = MakeFont("Doomed");
    TextMesh* text = AddTextMesh("Sign", "Before", doomed);
    DestroyObjectChecked(doomed, true);
    text->SetText("After");
    EXPECT_EQ(text->GetFont(), builtin);
    EXPECT_GT(text->GetMesh()->GetVertexCount(), 0u);

    // No font at all: the mesh is cleared rather than left with the old text.
    s_Builtin = nullptr;
    DestroyObjectChecked(builtin, true);
    text->SetText("Nothing");
    EXPECT_EQ(text->GetMesh()->GetVertexCount(), 0u);

    // 20,000 characters: one message, the first 16,382 shown.
    LogRecorder log;
    TextMesh* longText = AddTextMesh("Long", "", font);
    longText->SetText(std::string(20000, 'a'));
    EXPECT_EQ(log.Count(kLogTypeError, "String too long for TextMeshGenerator. Cutting off characters."), 1u);
    std::vector<uint32_t> indices;
    longText->GetMesh()->GetIndices(0, indices);
    EXPECT_EQ(indices.size(), 6u * 16382u);
}

TEST_F(TextMeshTest, DestroyingTheComponentDestroysItsMesh)
{
    TextMesh* text = AddTextMesh("Sign", "Gone", font);
    const int32_t meshID = text->GetMesh()->GetInstanceID();
    DestroyObjectChecked(text, true);
    EXPECT_EQ(Object::IDToPointer(meshID), nullptr);
    // A mesh already freed (shut-down frees every object) is not destroyed twice by the cache.
    TextRendering::TextMeshGenerator* entry = Placed("Freed", 0, 0, false).entry;
    DestroyObjectChecked(entry->GetMesh(), true);
    TextRendering::TextMeshGeneratorCache::Flush();
}

// ---- GUIText --------------------------------------------------------------------------------

TEST_F(GUITextTest, PlacementOnTheScreen)
{
    const Rectf screen(0, 0, 800, 600);
    struct Case
    {
        const char* what;
        int16_t anchor, alignment;
        bool pixelCorrect;
        Vector2f offset;
    };
    const Case cases[] = {
        {"centred, pixel-correct", 4, 1, true, {0, 0}}, {"offset, pixel-correct", 4, 1, true, {10, -5}},
        {"offset, scaled", 4, 1, false, {10, -5}},      {"right-aligned, upper left", 0, 2, true, {0, 0}},
        {"right-aligned, scaled", 0, 2, false, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GUIText* text = AddGUIText("Label", "Ab\nlonger line", Vector3f(0.5f, 0.5f, 0));
        text->SetAnchor(c.anchor);
        text->SetAlignment(c.alignment);
        text->SetPixelCorrect(c.pixelCorrect);
        const Rectf still = text->GetScreenRect(screen);
        text->SetPixelOffset(c.offset);
        const Rectf r = text->GetScreenRect(screen);
        EXPECT_GT(r.width, 10.0f);
        EXPECT_GT(r.height, 10.0f);
        if (c.pixelCorrect)
        {
            EXPECT_FLOAT_EQ(r.x - still.x, c.offset.x);
            EXPECT_FLOAT_EQ(r.y - still.y, c.offset.y);
        }
        else
        {
            EXPECT_FLOAT_EQ(r.x, still.x);
            EXPECT_FLOAT_EQ(r.y, still.y);
        }
        if (c.anchor == 4 && c.offset.x == 0)
        {
            EXPECT_NEAR(r.x + r.width / 2, 400.0f, 1.0f);
            EXPECT_NEAR(r.y + r.height / 2, 300.0f, 1.0f);
        }
        if (c.anchor == 0 && c.pixelCorrect)
        {
            EXPECT_FLOAT_EQ(r.x, 400.0f); // the block's left edge on the anchor point
            EXPECT_FLOAT_EQ(r.y + r.height, 300.0f);
        }

        // What Render draws: the glyphs inside the rectangle, on whole pixels when pixel-correct,
        // right-aligned lines ending together.
        Matrix4x4f view, projection;
        TextRendering::TextPlacement placed;
        Material* material = nullptr;
        ASSERT_TRUE(text->GetDrawMatrices(screen, view, projection, placed, material));
        EXPECT_EQ(material, PPtr<Material>(font->GetMaterial()).Resolve());
        Matrix4x4f toPixels;
        if (c.pixelCorrect)
            toPixels = view;
        else
        {
            Matrix4x4f viewportToPixels;
            viewportToPixels.SetScale(Vector3f(800, 600, 1));
            MultiplyMatrices4x4(viewportToPixels, view, toPixels);
        }
        // The layout block as drawn is the screen rectangle.
        const std::vector<Vector3f> v = Positions(*placed.entry->GetMesh());
        const AABB& block = placed.entry->GetMesh()->GetBounds();
        const Box drawn =
            BoxOf({block.GetCenter() - block.GetExtent(), block.GetCenter() + block.GetExtent()}, 0, 2, toPixels);
        EXPECT_NEAR(drawn.minX, r.x, 0.01f);
        EXPECT_NEAR(drawn.maxX, r.x + r.width, 0.01f);
        EXPECT_NEAR(drawn.minY, r.y, 0.01f);
        EXPECT_NEAR(drawn.maxY, r.y + r.height, 0.01f);
        if (c.pixelCorrect)
            for (const Vector3f& p : v)
            {
                const Vector3f q = toPixels.MultiplyPoint3(p);
                EXPECT_FLOAT_EQ(q.x, std::floor(q.x + 0.5f));
                EXPECT_FLOAT_EQ(q.y, std::floor(q.y + 0.5f));
            }
        if (c.alignment == 2)
        {
            const Box first = BoxOf(v, 0, 8, toPixels);
            const Box last = BoxOf(v, 12, 44, toPixels);
            // Within a side bearing: two font pixels (four screen pixels each when scaled here).
            const float bearing = c.pixelCorrect ? 2.0f : 8.0f;
            EXPECT_NEAR(first.maxX, last.maxX, bearing);
            EXPECT_NEAR(last.maxX, r.x + r.width, bearing);
        }
    }
}

TEST_F(GUITextTest, MaterialsFontsAndEmptyTexts)
{
    Matrix4x4f view, projection;
    TextRendering::TextPlacement placed;
    Material* material = nullptr;
    const Rectf screen(0, 0, 800, 600);

    // An own material wins over the font's.
    GUIText* text = AddGUIText("Label", "Ahoy", Vector3f(0.2f, 0.2f, 0));
    Material* own = Keep(Material::CreateEmpty(4, kMemBaseObject));
    text->SetMaterial(own->GetInstanceID());
    ASSERT_TRUE(text->GetDrawMatrices(screen, view, projection, placed, material));
    EXPECT_EQ(material, own);

    // An empty text draws nothing and has an empty rectangle.
    text->SetText("");
    EXPECT_FALSE(text->GetDrawMatrices(screen, view, projection, placed, material));
    const Rectf empty = text->GetScreenRect(screen);
    EXPECT_EQ(empty.width, 0.0f);
    EXPECT_EQ(empty.height, 0.0f);

    // A destroyed font: the built-in font and its material at the next draw.
    Font* doomed = MakeFont("Doomed");
    text->SetMaterial(0);
    text->SetFont(doomed->GetInstanceID());
    text->SetText("Ahoy");
    DestroyObjectChecked(doomed, true);
    ASSERT_TRUE(text->GetDrawMatrices(screen, view, projection, placed, material));
    EXPECT_EQ(material, PPtr<Material>(builtin->GetMaterial()).Resolve());
    EXPECT_EQ(text->GetFont(), builtin);

    // Nothing to fall back on: said once per attempt, nothing drawn.
    LogRecorder log;
    Material* builtinMaterial = PPtr<Material>(builtin->GetMaterial()).Resolve();
    DestroyObjectChecked(builtinMaterial, true);
    EXPECT_FALSE(text->GetDrawMatrices(screen, view, projection, placed, material));
    EXPECT_EQ(log.Count(kLogTypeLog, "Couldn't load default font material!"), 1u);
    s_Builtin = nullptr;
    DestroyObjectChecked(builtin, true);
    EXPECT_EQ(text->GetScreenRect(screen).width, 0.0f);
    EXPECT_EQ(log.Count(kLogTypeLog, "Couldn't load default font!"), 1u);
}

TEST_F(GUITextTest, RenderRestoresTheDeviceMatrices)
{
    GfxDevice* previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    // The recording device keeps no matrices of its own: this one does.
    struct MatrixDevice : TestGfxDevice
    {
        void SetWorldMatrix(const Matrix4x4f& matrix) override { GfxDevice::SetWorldMatrix(matrix); }
        void SetViewMatrix(const Matrix4x4f& matrix) override { GfxDevice::SetViewMatrix(matrix); }
        void SetProjectionMatrix(const Matrix4x4f& matrix) override { GfxDevice::SetProjectionMatrix(matrix); }
    } device;
    SetGfxDevice(&device);
    Matrix4x4f world, view, projection;
    world.SetTranslate(Vector3f(1, 2, 3));
    view.SetScale(Vector3f(2, 2, 2));
    projection.SetOrtho(-5, 5, -5, 5, 0.1f, 50);
    device.SetViewMatrix(view); // resets the world matrix: set first
    device.SetProjectionMatrix(projection);
    device.SetWorldMatrix(world);
    if (GetGlobalShaderState() == nullptr)
        GlobalShaderState::Create();
    for (bool pixelCorrect : {true, false})
    {
        GUIText* text = AddGUIText("Label", "Saved", Vector3f(0.5f, 0.5f, 0));
        text->SetPixelCorrect(pixelCorrect);
        text->Render(Rectf(0, 0, 800, 600), *GetGlobalShaderState());
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ(device.GetWorldMatrix().m_Data[i], world.m_Data[i]);
            EXPECT_EQ(device.GetViewMatrix().m_Data[i], view.m_Data[i]);
            EXPECT_EQ(device.GetProjectionMatrix().m_Data[i], projection.m_Data[i]);
        }
    }
    SetGfxDevice(previous);
}

TEST_F(GUITextTest, GUILayerHitTestsFindTheText)
{
    GameObject& eye = MakeObject("Eye");
    ASSERT_NE(AddComponentChecked(eye, ClassID("Camera"), nullptr, nullptr), nullptr);
    auto* layer = static_cast<GUILayer*>(AddComponentChecked(eye, ClassID("GUILayer"), nullptr, nullptr));
    ASSERT_NE(layer, nullptr);
    GUIText* text = AddGUIText("Label", "Open the log", Vector3f(0.25f, 0.5f, 0));
    if (GetGlobalShaderState() == nullptr)
        GlobalShaderState::Create();
    GUILayer::RenderGUILayer(~0u, *GetGlobalShaderState(), Rectf(0, 0, 800, 600));
    const Rectf r = text->GetScreenRect(Rectf(0, 0, 800, 600));
    EXPECT_EQ(layer->HitTest(Vector2f(r.x + r.width / 2, r.y + r.height / 2)), text);
    EXPECT_EQ(layer->HitTest(Vector2f(r.x + r.width + 5, r.y + r.height / 2)), nullptr);
    EXPECT_EQ(layer->HitTest(Vector2f(r.x + 2, r.y - 5)), nullptr);
}

TEST_F(GUITextTest, StoredFormRoundTripsAndFlagsThePixelOffset)
{
    GUIText* text = AddGUIText("Label", "Stored", Vector3f(0, 0, 0));
    text->SetAnchor(5);
    text->SetAlignment(2);
    text->SetPixelOffset(Vector2f(3, -4));
    text->SetPixelCorrect(false);
    text->SetColor(ColorRGBA32(1, 2, 3, 4));
    const std::vector<uint8_t> written = WriteBytes(*text);
    auto* copy = Keep(NewObject<GUIText>());
    ASSERT_TRUE(ReadBytes(*copy, written, false));
    EXPECT_EQ(FirstDifference(WriteBytes(*copy), written), -1);
    EXPECT_EQ(copy->GetAnchor(), 5);
    EXPECT_EQ(copy->GetPixelOffset().y, -4.0f);
    EXPECT_FALSE(copy->GetPixelCorrect());
    TypeTree tree = TreeOf(*text);
    EXPECT_EQ(tree.GetNode(tree.Root()).m_Version, 3);
    bool flagged = false;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
        if (std::string(TypeTreeIterator(&tree, i).Name()) == "m_PixelOffset")
            flagged = (tree.GetNode(i).m_MetaFlag & 0x200000) != 0;
    EXPECT_TRUE(flagged);
}

// ---- Script side ----------------------------------------------------------------------------

TEST_F(TextComponentScript, TextMeshFromScript)
{
    TextMesh* native = AddTextMesh("Sign", "Start", font);
    Ref<QuellinEngine::TextMesh> text = scriptrt::Cast<QuellinEngine::TextMesh>(Ref<System::Object>(WrapperOf(native)));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(ManagedText(text->get_text().get()), "Start");
    const uint32_t before = native->GetRebuildCount();
    text->set_text("Moved"_s);
    text->set_anchor(QuellinEngine::TextAnchor::LowerRight);
    text->set_alignment(QuellinEngine::TextAlignment::Right);
    text->set_characterSize(0.25f);
    EXPECT_EQ(native->GetRebuildCount() - before, 4u);
    EXPECT_EQ(native->GetAnchor(), 8);
    EXPECT_EQ(text->get_alignment(), QuellinEngine::TextAlignment::Right);
    EXPECT_FLOAT_EQ(native->GetCharacterSize(), 0.25f);
    EXPECT_EQ(text->get_font().get(), WrapperOf(font));
    text->set_font(nullptr);
    EXPECT_EQ(native->GetFontInstanceID(), 0);
    EXPECT_EQ(text->get_font(), nullptr);

    DestroyObjectChecked(native->GetGameObjectPtr(), true);
    EXPECT_EQ(RaisedBy([&] { text->set_text("x"_s); }), "System.NullReferenceException: ");
    EXPECT_EQ(RaisedBy([&] { text->get_alignment(); }), "System.NullReferenceException: ");
}

TEST_F(TextComponentScript, GUITextFromScript)
{
    GUIText* native = AddGUIText("Label", "Score", Vector3f(0.5f, 0.5f, 0));
    Ref<QuellinEngine::GUIText> text = scriptrt::Cast<QuellinEngine::GUIText>(Ref<System::Object>(WrapperOf(native)));
    ASSERT_NE(text, nullptr);
    text->set_text("Score 120"_s);
    EXPECT_EQ(std::string(native->GetText().c_str()), "Score 120");
    text->set_alignment(QuellinEngine::TextAlignment::Center);
    EXPECT_EQ(native->GetAlignment(), 1);

    // Four bytes underneath: 0.5 reads back as 128 / 255.
    text->set_color(QuellinEngine::Color(0.5f, 0, 1, 1));
    const QuellinEngine::Color c = text->get_color();
    EXPECT_FLOAT_EQ(c.r, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.g, 0.0f);
    EXPECT_FLOAT_EQ(c.b, 1.0f);

    // The material is the text's own copy of its font's, made once and kept.
    Ref<QuellinEngine::Material> first = text->get_material();
    Ref<QuellinEngine::Material> second = text->get_material();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first.get(), second.get());
    ASSERT_NE(native->GetMaterial(), nullptr);
    EXPECT_NE(native->GetMaterial()->GetInstanceID(), font->GetMaterial());
    EXPECT_EQ(std::string(native->GetMaterial()->GetName()), "Sans Material (Instance)");
    Keep(native->GetMaterial());

    text->set_font(nullptr);
    EXPECT_EQ(native->GetFontInstanceID(), 0);
    DestroyObjectChecked(native, true);
    EXPECT_EQ(RaisedBy([&] { text->get_color(); }), "System.NullReferenceException: ");
    EXPECT_EQ(RaisedBy([&] { text->get_material(); }), "System.NullReferenceException: ");
}

TEST_F(TextComponentScript, GUITextMaterialIsNullWithNothingToCopy)
{
    GUIText* native = AddGUIText("Label", "Score", Vector3f(0.5f, 0.5f, 0));
    Ref<QuellinEngine::GUIText> text = scriptrt::Cast<QuellinEngine::GUIText>(Ref<System::Object>(WrapperOf(native)));
    native->SetFont(0);
    DestroyObjectChecked(PPtr<Material>(builtin->GetMaterial()).Resolve(), true);
    LogRecorder log;
    EXPECT_EQ(text->get_material(), nullptr);
    EXPECT_EQ(native->GetMaterial(), nullptr);
}
