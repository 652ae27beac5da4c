#pragma once
// MapViewerPanelsPage: one of each of the map viewer's panel drawings on a 320 x 240 screen, in a
// clip group over the screen less a margin: a panel with title and footer holding a cell grid and
// arrows at 0, 45 and 200 degrees, a second panel holding two tile grids (one a whole number of
// tiles, one red), a row list, an origin grid with its axes, turned and anchored labels (one cut
// at the group's right edge), hard and soft textured lines, a Bezier, a node curve between two
// framed boxes and a rounded rectangle. From frame `changeFrame` on the first panel's title is a
// text field and the second panel is drawn inactive and crossed out. The vertex lines take an
// unlit vertex-colour material of the built-in shaders; without it the page switches itself off.
//
//     Scene source: {"script": "Game.ScriptAssembly.MapViewerPanelsPage"} on the camera's object
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class MapViewerPanelsPage : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(MapViewerPanelsPage, QuellinEngine::CodeBehaviour);

public:
    Ref<MapViewer> viewer;
    Ref<EditableText> harbourTitle;
    Ref<EditableText> roadsTitle;
    int32_t changeFrame = 5;

    void Awake();
    void OnGUI();
};
} // namespace Game::ScriptAssembly
