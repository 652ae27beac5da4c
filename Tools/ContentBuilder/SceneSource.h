#pragma once
// The source kind "scenes": for the build's scene N (the build settings' "m_Scenes", such as
// "Assets/Scenes/Boot.quellin"), Content/scenes/Boot.json in the scene form (see SceneBuilder.h)
// becomes "levelN", beside "sharedassetsN.assets". Its "navigation" member bakes the scene's
// navigation mesh (NavigationSource.h), stored with its shared assets; its "managers" member
// ({"RenderSettings": {...}, "LightmapSettings": {...}}) gives the scene's own managers, stored in
// the level.

struct ContentKind;
ContentKind SceneSourceKind();
