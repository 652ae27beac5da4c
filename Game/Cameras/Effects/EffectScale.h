#pragma once
// Size and look of composite effect objects.
//
// EffectScale: records an effect's scale factor, and scales what a transform scale does not
// reach: trail widths and a billboard's pop-in size.
//
//     EffectScale::ScaleTrailWidths(effect, 2);      // every trail below `effect`, both widths
//
// MarkerAppearance: gives a ground marker (projectors, renderers, a plain part, a spinning part
// and a particle part found by their child names) one size, colour and texture, and applies them
// again in any frame in which one of its settings has changed (a size change of 0.001 or less
// does not count). Shared materials change in place, for every user of the material. (The game
// has no particle systems yet, so the particle part's start size is not set; its tint is.)
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Texture.h"

namespace Game
{
using scriptrt::Ref;

class EffectScale : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(EffectScale, QuellinEngine::CodeBehaviour);

public:
    float scale; // default 1
    float appliedScale;

    void ctor() { scale = 1.0f; }
    void Start() { appliedScale = scale; }

    // Multiplies the start and end widths of every TrailRenderer on `component`'s object and its
    // children by `factor`.
    static void ScaleTrailWidths(Ref<QuellinEngine::Component> component, float factor);
    // Multiplies the size of the first CameraFacingBillboard on the object or its children.
    static void ScaleBillboardSize(Ref<QuellinEngine::Component> component, float factor);
};

class MarkerAppearance : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(MarkerAppearance, QuellinEngine::CodeBehaviour);

public:
    float size;
    bool refreshFlag;   // applied by no step: a change only makes the marker apply again
    float refreshValue; // likewise
    Ref<QuellinEngine::Texture> texture;
    QuellinEngine::Color colour;
    float lastSize;
    bool lastRefreshFlag;
    float lastRefreshValue;
    Ref<QuellinEngine::Texture> lastTexture;
    QuellinEngine::Color lastColour;

    void Reset();
    void Start() { Apply(); }
    void Update();
    void Apply();
    bool HasChanged();
};
} // namespace Game
