#include "Game/ScriptAssembly/Demo/MapViewerPanelsPage.h"

#include "Game/ScriptAssembly/EditableText.h"
#include "Game/ScriptAssembly/GeoPoint.h"
#include "Game/ScriptAssembly/LineDrawing.h"
#include "Game/ScriptAssembly/MapPixel.h"
#include "Game/ScriptAssembly/MapViewMode.h"
#include "Game/ScriptAssembly/MapViewer.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Shader.h"
#include "ScriptAPI/Time.h"
#include "ScriptUI/IMGUI/Event.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::MapViewerPanelsPage, "Game.ScriptAssembly", SCRIPT_FIELD(viewer),
               SCRIPT_FIELD(harbourTitle), SCRIPT_FIELD(roadsTitle), SCRIPT_FIELD(changeFrame), SCRIPT_METHOD(Awake),
               SCRIPT_METHOD(OnGUI));

namespace Game::ScriptAssembly
{
namespace
{
const Color kFrame(1, 0.85f, 0.3f, 1);
const Color kTitle(1, 1, 1, 1);
const Color kGrid(0.4f, 0.8f, 1, 1);
const Color kLine(0.5f, 1, 0.5f, 1);
const Rect kScreen(0, 0, 320, 240);

Ref<EditableText> Title(Text caption, Text value)
{
    Ref<EditableText> title = EditableText::New();
    title->caption = caption;
    title->value = value;
    return title;
}
} // namespace

void MapViewerPanelsPage::Awake()
{
    LineDrawing::InitializeTextures();
    Ref<QuellinEngine::Shader> shader = QuellinEngine::Shader::Find("Hidden/Internal-Colored"_s);
    if (shader == nullptr)
    {
        QuellinEngine::Debug::LogWarning("MapViewerPanelsPage: no vertex-colour shader; the page is off"_s);
        set_enabled(false);
        return;
    }
    Ref<Material> material = Material::New(shader);
    // Over whatever the cameras drew, in the GUI's order.
    material->SetFloat("_ZTest"_s, 8.0f);
    material->SetFloat("_ZWrite"_s, 0.0f);
    LineDrawing::S().lineMaterial = material;
    if (viewer == nullptr)
        viewer = get_gameObject()->AddComponent<MapViewer>();
    viewer->viewMode->sizeB = Vector2(14, 14);
    harbourTitle = Title("Harbour"_s, "Harbour master"_s);
    roadsTitle = Title("Roads"_s, "Roads"_s);
}

void MapViewerPanelsPage::OnGUI()
{
    const bool changed = QuellinEngine::Time::get_frameCount() >= changeFrame;
    harbourTitle->editing = changed;
    const float font = 11;

    LineDrawing::BeginClipGroup(Rect(0, 0, 314, 236));

    // The harbour panel: a cell grid and three arrows in its body.
    const Rect harbour(8, 20, 150, 104);
    if (viewer->DrawPanel(harbourTitle, true, true, 1, true, true, harbour, font, 14, kFrame, kTitle, kScreen))
        harbourTitle->caption = harbourTitle->value;
    viewer->DrawRectGrid(4, 2, 1, Rect(14, 40, 64, 32), kGrid, kScreen);
    viewer->DrawAnchoredLabel("4 x 2 cells"_s, false, 2, Rect(14, 40, 64, 32), kTitle, 10);
    viewer->DrawArrow(22, 4, 2, Vector2(96, 98), 0, kLine, kScreen);
    viewer->DrawArrow(22, 4, 2, Vector2(118, 98), 45, kLine, kScreen);
    viewer->DrawArrow(22, 4, 2, Vector2(142, 70), 200, kLine, kScreen);

    // The roads panel: two tile grids of 16-pixel tiles at zoom 0 (the view's middle is (160,
    // 120)), three by two tiles and two and a half by two, which is drawn red.
    const Rect roads(166, 20, 146, 64);
    viewer->DrawPanel(roadsTitle, false, true, 1, !changed, !changed, roads, font, 12, kFrame, kTitle, kScreen);
    Ref<GeoPoint> corner = viewer->PixelToLatLong(MapPixel::New(128 + 48, 128 + 32), 0);
    viewer->DrawTileGrid(GeoPoint::New(0, 0), corner, 16, 1, -12, -84, 0, 0, kScreen, kGrid);
    Ref<GeoPoint> shortCorner = viewer->PixelToLatLong(MapPixel::New(128 + 40, 128 + 32), 0);
    viewer->DrawTileGrid(GeoPoint::New(0, 0), shortCorner, 16, 1, -76, -84, 0, 0, kScreen, kGrid);
    viewer->DrawRotatedLabel("54.18 N"_s, true, 4, Vector2(250, 100), kTitle, -20, font);
    viewer->DrawAnchoredLabel("tiles"_s, false, 3, roads, kTitle, 10);
    // Right-aligned past the group's right edge: the group cuts it.
    viewer->DrawAnchoredLabel("Lighthouse point"_s, false, 5, Rect(220, 110, 112, 14), kTitle, 10);

    // A row list of three rows and a framed origin grid with its axes.
    viewer->DrawRowList(3, "Ports"_s, true, 1, true, Rect(8, 150, 90, 0), font, kFrame, kTitle, kScreen);
    const Rect area(108, 140, 96, 64);
    viewer->DrawFrame(area, kFrame, 1, kScreen);
    viewer->DrawOriginGrid(1, true, area, Vector2(-3, 52), 16, kGrid, kScreen);

    // Textured lines, hard and soft.
    LineDrawing::DrawTexturedLine(Vector2(214, 130), Vector2(300, 146), kLine, 2, false);
    LineDrawing::DrawTexturedLine(Vector2(214, 146), Vector2(306, 160), Color(1, 0.6f, 0.3f, 1), 2, true);
    // Out past the group's right edge (x 314): the line is drawn under its own turning matrix and
    // the group still cuts it there.
    LineDrawing::DrawTexturedLine(Vector2(284, 90), Vector2(340, 96), kLine, 3, false);

    // Vertex curves: a Bezier, a node curve between two framed boxes, a rounded rectangle.
    LineDrawing::DrawGLBezier(Vector2(212, 176), Vector2(240, 150), Vector2(308, 186), Vector2(280, 206), 20, kGrid, 2);
    const Rect from(218, 204, 24, 12);
    const Rect to(276, 218, 24, 12);
    viewer->DrawFrame(from, kFrame, 1, kScreen);
    viewer->DrawFrame(to, kFrame, 1, kScreen);
    LineDrawing::DrawNodeCurve(2, from, to, kLine, Color(0, 0, 0, 0.6f), kScreen);
    LineDrawing::DrawGLRoundedRect(Rect(210, 196, 98, 38), 8, Color(0.8f, 0.5f, 1, 1), 1);
    LineDrawing::DrawGLLine(Vector2(8, 214), Vector2(98, 230), Color(1, 1, 1, 1), 1);

    LineDrawing::EndClipGroup();
}
} // namespace Game::ScriptAssembly
