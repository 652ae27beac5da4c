#pragma once
// The source kind "builtin": "quellin default resources", the file of built-in assets the player
// loads by local identifier: the built-in shaders compiled from Content/shaders (Shaders/
// VelmarCompiler.h), the primitive meshes (MeshSource.h), the spot-light cookie "Soft.psd" from
// Content/art/builtin/Soft.png and the engine's splash picture (texture and sprite) from
// Content/art/builtin/QuellinSplash-cube.png. No shader sources: no file.

struct ContentKind;
ContentKind DefaultResourceSourceKind();
