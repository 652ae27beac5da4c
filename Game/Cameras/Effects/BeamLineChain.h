#pragma once
// BeamLineChain: a chain of BeamLine segments through `chainPoints` (local to the chain), one copy
// of `segmentPrefab` (an object with a BeamLine, a MeshFilter and a renderer) per pair of
// consecutive points, made at start as children of the chain.
//
//     chain->SetPoints(points);          // reshapes the segments the points cover; no new ones
//     chain->set_Color(Color(0, 1, 1, 1));
//
// The chain keeps the segment count of its start; SetPoints with fewer points leaves the rest as
// they were, and extra points are ignored. Colour and width read the first segment's (a chain
// without segments reads clear and 0).
//
// ScreenOverlayQuad: on a camera, draws its overlay material over the whole picture after the
// camera renders. Without a material of its own it makes one, once, of the "Game/ScreenOverlay"
// shader (hidden and never saved); without that shader it logs one error and draws nothing.
#include "Game/Cameras/Effects/BeamLine.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Material.h"

namespace Game
{
using scriptrt::Ref;

class BeamLineChain : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(BeamLineChain, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::GameObject> segmentPrefab;
    Ref<scriptrt::Array<QuellinEngine::Vector3>> chainPoints;
    Ref<scriptrt::Array<Ref<BeamLine>>> segments;

    void Start() { Build(); }
    void Build();
    void SetPoints(Ref<scriptrt::Array<QuellinEngine::Vector3>> points);
    QuellinEngine::Color get_Color();
    void set_Color(QuellinEngine::Color c);
    float get_Width();
    void set_Width(float w);
};

class ScreenOverlayQuad : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ScreenOverlayQuad, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::Material> overlayMaterial;

    static Ref<System::String> OverlayShaderName();
    void OnPostRender();

private:
    bool reportedMissingShader;
};
} // namespace Game
