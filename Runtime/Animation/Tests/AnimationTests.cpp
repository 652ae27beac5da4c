// The legacy Animation component: building states, playing, cross-fades, queues, the final
// sample of a stopped state and the manager's lists.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/LegacyBinding.h"
#include "Runtime/Animation/Tests/AnimationFixture.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

TEST(Animation, PlaysAPositionClipOntoAChild)
{
    AnimationFixture f;
    Transform& turret = f.AddChild("Turret");
    AnimationClip& lift = f.Clip("Lift", kWrapClamp);
    AddLinearPosition(lift, "Turret", 0.0f, Vector3f(0, 0, 0), 2.0f, Vector3f(0, 4, 0));
    Animation& animation = f.Component({&lift});
    AnimationState* state = animation.GetState(&lift);
    ASSERT_NE(state, nullptr);
    animation.Play(state, Animation::kPlayAllLayers);
    f.UpdateAt(0.5);
    EXPECT_NEAR(turret.GetLocalPosition().y, 1.0f, 1e-4f);
    f.UpdateAt(1.5);
    EXPECT_NEAR(turret.GetLocalPosition().y, 3.0f, 1e-4f);
    // Past the end a clamped state stops itself and leaves its last pose.
    f.UpdateAt(2.5);
    EXPECT_FALSE(state->IsEnabled());
    EXPECT_NEAR(turret.GetLocalPosition().y, 4.0f, 1e-4f);
}

namespace
{
// A fixture with one child "Turret" and clips that move its x from 0 to `x` over 1 s.
struct TurretFixture : AnimationFixture
{
    Transform& turret = AddChild("Turret");
    AnimationClip& MoveClip(const char* name, float x, int32_t wrapMode = kWrapClampHold)
    {
        AnimationClip& clip = Clip(name, wrapMode);
        AddLinearPosition(clip, "Turret", 0.0f, Vector3f(x, 0, 0), 1.0f, Vector3f(x, 0, 0));
        return clip;
    }
};
} // namespace

TEST(Animation, PlayingFadesNothingAndStopsTheOthers)
{
    TurretFixture f;
    AnimationClip& a = f.MoveClip("a", 1.0f);
    AnimationClip& b = f.MoveClip("b", 2.0f);
    Animation& animation = f.Component({&a, &b});
    AnimationState& sa = *animation.GetState(&a);
    AnimationState& sb = *animation.GetState(&b);
    animation.Play(&sa, Animation::kPlayAllLayers);
    f.UpdateAt(0.1);
    EXPECT_FLOAT_EQ(f.turret.GetLocalPosition().x, 1.0f);
    animation.Play(&sb, Animation::kPlayAllLayers);
    EXPECT_FALSE(sa.IsEnabled());
    EXPECT_EQ(sa.GetWeight(), 0.0f);
    EXPECT_EQ(sb.GetWeight(), 1.0f);
    f.UpdateAt(0.2);
    EXPECT_FLOAT_EQ(f.turret.GetLocalPosition().x, 2.0f);
}

TEST(Animation, CrossFadeBlendsByWeight)
{
    const struct
    {
        float fade;
        bool instant;
    } cases[] = {{0.001f, true}, {0.0011f, false}, {0.5f, false}};
    for (const auto& c : cases)
    {
        TurretFixture f;
        AnimationClip& a = f.MoveClip("a", 0.0f);
        AnimationClip& b = f.MoveClip("b", 4.0f);
        Animation& animation = f.Component({&a, &b});
        animation.Play(animation.GetState(&a), 0);
        f.UpdateAt(0.1);
        animation.CrossFade(animation.GetState(&b), c.fade, 0, true);
        EXPECT_EQ(animation.GetState(&b)->HasFlag(AnimationState::kFading), !c.instant) << c.fade;
        if (c.fade == 0.5f)
        {
            f.UpdateAt(0.35); // halfway: weights 0.5 and 0.5
            EXPECT_NEAR(f.turret.GetLocalPosition().x, 2.0f, 1e-3f);
            f.UpdateAt(0.7);
            EXPECT_FALSE(animation.GetState(&a)->IsEnabled()) << "faded out and stopped";
            EXPECT_NEAR(f.turret.GetLocalPosition().x, 4.0f, 1e-3f);
        }
    }
}

TEST(Animation, StatesSortByLayerThenByNameDescending)
{
    TurretFixture f;
    AnimationClip& a = f.MoveClip("a", 0.0f);
    AnimationClip& b = f.MoveClip("b", 0.0f);
    AnimationClip& c = f.MoveClip("c", 0.0f);
    AnimationClip& ab = f.MoveClip("ab", 0.0f);
    Animation& animation = f.Component({&a, &b, &c, &ab});
    animation.GetState(&a)->SetLayer(2);
    animation.GetState(&b)->SetLayer(2);
    animation.GetState(&ab)->SetLayer(2);
    animation.GetState(&c)->SetLayer(1);
    animation.SortStates();
    std::vector<std::string> order;
    for (AnimationState* s : animation.GetStates())
        order.push_back(s->GetName().c_str());
    EXPECT_EQ(order, (std::vector<std::string>{"b", "ab", "a", "c"}));
}

// Layer weights, normalised per property: the table of weights and layers gives x, where state k
// holds the turret at x = k + 1 (so the result is the weighted mean).
TEST(Animation, LayerWeightsTable)
{
    const struct
    {
        std::vector<float> weights;
        std::vector<int32_t> layers;
        float x;
    } cases[] = {
        {{0.3f}, {0}, 1.0f},                         // alone: full value
        {{0.7f, 1.0f}, {1, 0}, 0.7f * 1 + 0.3f * 2}, // factors 1 and 0.3
        {{1.0f, 1.0f}, {1, 0}, 1.0f},                // the higher layer hides the lower
        {{1.5f, 1.0f}, {1, 0}, 1.0f},
        {{0.5f, 0.5f}, {0, 0}, 1.5f}, // one layer: plain mean
    };
    for (const auto& c : cases)
    {
        TurretFixture f;
        std::vector<AnimationClip*> clips;
        for (size_t k = 0; k < c.weights.size(); ++k)
            clips.push_back(&f.MoveClip(std::string(1, char('z' - k)).c_str(), float(k + 1)));
        Animation& animation = f.Component(clips);
        for (size_t k = 0; k < clips.size(); ++k)
        {
            AnimationState* s = animation.GetState(clips[k]);
            s->SetLayer(c.layers[k]);
            s->SetFlag(AnimationState::kEnabled, true);
            s->SetWeight(c.weights[k]);
        }
        animation.SetDirtyBits(animation.GetDirtyBits() | Animation::kResortStates);
        f.UpdateAt(0.1);
        EXPECT_NEAR(f.turret.GetLocalPosition().x, c.x, 1e-4f) << c.weights[0];
    }
}

TEST(Animation, OppositeQuaternionsBlendToTheSameRotation)
{
    AnimationFixture f;
    Transform& turret = f.AddChild("Turret");
    const Quaternionf q = Normalize(Quaternionf(0.1f, 0.7f, 0.0f, 0.7f));
    AnimationClip& a = f.Clip("a", kWrapClampHold);
    AnimationClip& b = f.Clip("b", kWrapClampHold);
    a.AddRotationCurve("Turret").curve.AddKey(KeyedQuaternionCurve::Key(0.0f, q));
    b.AddRotationCurve("Turret").curve.AddKey(KeyedQuaternionCurve::Key(0.0f, Quaternionf(-q.x, -q.y, -q.z, -q.w)));
    Animation& animation = f.Component({&a, &b});
    for (AnimationClip* clip : {&a, &b})
    {
        animation.GetState(clip)->SetFlag(AnimationState::kEnabled, true);
        animation.GetState(clip)->SetWeight(0.5f);
    }
    f.UpdateAt(0.1);
    const Quaternionf r = turret.GetLocalRotation();
    EXPECT_NEAR(std::fabs(Dot(r, q)), 1.0f, 1e-4f);
}

TEST(Animation, AdditiveWeightIsClampedToOne)
{
    const struct
    {
        float weight, x;
    } cases[] = {{2.0f, 3.0f}, {0.5f, 2.0f}, {-1.0f, 1.0f}};
    for (const auto& c : cases)
    {
        TurretFixture f;
        AnimationClip& base = f.MoveClip("base", 1.0f);
        AnimationClip& add = f.Clip("add", kWrapClampHold);
        AddLinearPosition(add, "Turret", 0.0f, Vector3f(0, 0, 0), 1.0f, Vector3f(4, 0, 0));
        Animation& animation = f.Component({&base, &add});
        animation.Play(animation.GetState(&base), 0);
        AnimationState* additive = animation.GetState(&add);
        additive->SetBlendMode(AnimationState::kBlendAdditive);
        additive->SetFlag(AnimationState::kEnabled, true);
        additive->SetWeight(c.weight);
        f.UpdateAt(0.5); // the additive curve is 2 past its first key
        EXPECT_NEAR(f.turret.GetLocalPosition().x, c.x, 1e-4f) << c.weight;
    }
}

TEST(Animation, QueuedCloneWaitsForItsLayerAndDestroysItselfAtTheEnd)
{
    TurretFixture f;
    AnimationClip& a = f.MoveClip("a", 1.0f, kWrapClamp);
    AnimationClip& b = f.MoveClip("b", 2.0f, kWrapClamp);
    Animation& animation = f.Component({&a, &b});
    animation.Play(animation.GetState(&a), 0);
    AnimationState* clone = animation.QueueCrossFade(animation.GetState(&b), 0.0f, 0, 0);
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->GetName().c_str(), "b - Queued Clone");
    EXPECT_EQ(animation.GetQueue().size(), 1u);
    f.UpdateAt(0.5);
    EXPECT_EQ(animation.GetQueue().size(), 1u) << "a has 0.5 s left";
    EXPECT_FLOAT_EQ(f.turret.GetLocalPosition().x, 1.0f);
    f.UpdateAt(1.1);
    EXPECT_TRUE(animation.GetQueue().empty());
    EXPECT_TRUE(clone->IsEnabled());
    f.UpdateAt(1.5);
    EXPECT_FLOAT_EQ(f.turret.GetLocalPosition().x, 2.0f);
    const size_t before = animation.GetStates().size();
    f.UpdateAt(2.5);
    EXPECT_EQ(animation.GetStates().size(), before - 1) << "the clone stopped itself and is gone";
}

TEST(Animation, PlayingAForeignStateLogsAndQueuesNothing)
{
    TurretFixture f;
    AnimationClip& a = f.MoveClip("a", 1.0f);
    Animation& animation = f.Component({&a});
    AnimationState foreign;
    foreign.Init("stray", &a, 0, false, 0.0);
    EXPECT_EQ(animation.QueueCrossFade(&foreign, 0.0f, 0, 0), nullptr);
    animation.CrossFade(&foreign, 0.0f, 0, true);
    EXPECT_TRUE(animation.GetQueue().empty());
}

TEST(Animation, ClipsNotMarkedLegacyGetNoState)
{
    TurretFixture f;
    AnimationClip& a = f.MoveClip("a", 1.0f);
    AnimationClip& generic = f.MoveClip("generic", 1.0f);
    generic.SetLegacy(false);
    Animation& animation = f.Component({&a, &generic});
    EXPECT_EQ(animation.GetState(&generic), nullptr);
    EXPECT_EQ(animation.GetStates().size(), 1u);
}

TEST(Animation, WrapModeComesFromTheClipUnlessItIsDefault)
{
    TurretFixture f;
    AnimationClip& plain = f.MoveClip("plain", 1.0f, kWrapDefault);
    AnimationClip& pingpong = f.MoveClip("pingpong", 1.0f, kWrapPingPong);
    Animation& animation = f.Component({&plain, &pingpong});
    animation.SetWrapMode(kWrapLoop);
    animation.SetClips(animation.GetClips());
    EXPECT_EQ(animation.GetState(&plain)->GetWrapMode(), kWrapLoop);
    EXPECT_EQ(animation.GetState(&pingpong)->GetWrapMode(), kWrapPingPong);
}

TEST(Animation, FloatCurvesMoveActiveFlagsLightsAndMaterials)
{
    AnimationFixture f;
    Transform& lamp = f.AddChild("Lamp");
    Transform& flag = f.AddChild("Flag");
    Component* light = AddComponentOfClass(lamp.GetGameObject(), 108);
    ASSERT_NE(light, nullptr);
    light->ResetToDefaults();
    AnimationClip& clip = f.Clip("c", kWrapClampHold);
    AddLinearFloat(clip, "Lamp", 108, "m_Intensity", 0.0f, 0.0f, 1.0f, 2.0f);
    AddLinearFloat(clip, "Flag", 1, "m_IsActive", 0.0f, 1.0f, 1.0f, 0.0f);
    Animation& animation = f.Component({&clip});
    animation.Play(animation.GetState(&clip), 0);
    f.UpdateAt(0.25);
    LightPropertyBinding binding;
    BoundCurve intensity;
    intensity.customValue = AnimationAttributeHash("m_Intensity");
    intensity.targetObject = light;
    EXPECT_NEAR(binding.ReadFloat(intensity), 0.5f, 1e-4f);
    EXPECT_TRUE(flag.GetGameObject().IsActive());
    f.UpdateAt(1.0);
    EXPECT_FALSE(flag.GetGameObject().IsActive());
}

TEST(Animation, MaterialAttributesBindTheirComponent)
{
    AnimationFixture f;
    Transform& block = f.AddChild("Block");
    AddComponentOfClass(block.GetGameObject(), 33);
    ASSERT_NE(AddComponentOfClass(block.GetGameObject(), 23), nullptr);
    Object& renderer = *block.GetGameObject().QueryComponent<Renderer>();
    const struct
    {
        const char* attribute;
        bool bound;
        uint32_t kind, component;
        uintptr_t material;
    } cases[] = {
        {"[1]._Color.a", true, kLegacyMaterialColor, 3, 1},
        {"_MainTex.offset.y", true, kLegacyMaterialScaleOffset, 3, 0},
        {"_MainTex.scale.x", true, kLegacyMaterialScaleOffset, 0, 0},
        {"_Glossiness", true, kLegacyMaterialFloat, 0, 0},
        {"_Color.r", true, kLegacyMaterialColor, 0, 0},
        {"_Color.red", false, 0, 0, 0},
        {"[2]_Color", false, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        void* address = nullptr;
        uint32_t type = 0;
        EXPECT_EQ(LegacyBinding::BindProperty(21, renderer, c.attribute, address, type), c.bound) << c.attribute;
        if (!c.bound)
            continue;
        EXPECT_EQ(type & 0xF, c.kind) << c.attribute;
        EXPECT_EQ(type >> 28, c.component) << c.attribute;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(address), c.material) << c.attribute;
    }
}

TEST(Animation, RendererMaterialCurvesWriteTheRendererOwnSheet)
{
    AnimationFixture f;
    Transform& hull = f.AddChild("Hull");
    AddComponentOfClass(hull.GetGameObject(), 33);
    auto* renderer = static_cast<Renderer*>(AddComponentOfClass(hull.GetGameObject(), 23));
    ASSERT_NE(renderer, nullptr);
    AnimationClip& clip = f.Clip("c", kWrapClampHold);
    AddLinearFloat(clip, "Hull", 25, "material._Color.r", 0.0f, 0.0f, 1.0f, 1.0f);
    AddLinearFloat(clip, "Hull", 23, "material._Color.w", 0.0f, 1.0f, 1.0f, 0.5f); // a subclass's id
    AddLinearFloat(clip, "Hull", 25, "material._Glossiness", 0.0f, 0.2f, 1.0f, 0.6f);
    AddLinearFloat(clip, "Hull", 25, "material._Color.rg", 0.0f, 9.0f, 1.0f, 9.0f); // refused
    Animation& animation = f.Component({&clip});
    animation.Play(animation.GetState(&clip), 0);
    f.UpdateAt(0.5);
    ASSERT_NE(renderer->GetRendererData().m_CustomProperties, nullptr);
    EXPECT_EQ(animation.GetBoundCurves()[3].type, 0u);

    const FastPropertyName color("_Color"), glossiness("_Glossiness");
    auto sheetColor = [&] {
        const ShaderPropertySheet& sheet = *renderer->GetRendererData().m_CustomProperties;
        const int32_t index = sheet.FindProperty(color, ShaderPropertySheet::kVectorType);
        return index >= 0 ? sheet.GetVector(index) : Vector4f(-1, -1, -1, -1);
    };
    auto sheetFloat = [&] {
        const ShaderPropertySheet& sheet = *renderer->GetRendererData().m_CustomProperties;
        const int32_t index = sheet.FindProperty(glossiness, ShaderPropertySheet::kFloatType);
        return index >= 0 ? sheet.GetFloat(index) : -1.0f;
    };
    // A new vector property starts from zeros: only the animated channels move.
    EXPECT_NEAR(sheetColor().x, 0.5f, 1e-4f);
    EXPECT_EQ(sheetColor().y, 0.0f);
    EXPECT_NEAR(sheetColor().w, 0.75f, 1e-4f);
    EXPECT_NEAR(sheetFloat(), 0.4f, 1e-4f);

    // A render node of the frame still holds the sheet: the next write goes to a copy, and the
    // held sheet keeps the values it was drawn with.
    ShaderPropertySheet* held = renderer->GetRendererData().m_CustomProperties;
    held->AddRef();
    const uint32_t heldHash = held->GetHash();
    f.UpdateAt(1.0);
    EXPECT_NE(renderer->GetRendererData().m_CustomProperties, held);
    EXPECT_NEAR(sheetColor().x, 1.0f, 1e-4f);
    EXPECT_NEAR(sheetFloat(), 0.6f, 1e-4f);
    EXPECT_NE(renderer->GetRendererData().m_CustomProperties->GetHash(), heldHash);
    EXPECT_NEAR(held->GetVector(held->FindProperty(color, ShaderPropertySheet::kVectorType)).x, 0.5f, 1e-4f);
    EXPECT_EQ(held->GetHash(), heldHash);
    held->Release(kMemShader);

    // Reads come from the renderer's own sheet; a target that is not a renderer binds nothing.
    RendererMaterialAnimationBinding binding;
    const struct
    {
        const char* attribute;
        float value;
    } reads[] = {{"material._Color.r", 1.0f}, {"material._Color.a", 0.5f}, {"material._Glossiness", 0.6f}};
    for (const auto& r : reads)
    {
        GenericBinding generic;
        ASSERT_TRUE(binding.CreateBinding(r.attribute, false, generic)) << r.attribute;
        BoundCurve curve;
        curve.targetObject = renderer;
        ASSERT_EQ(binding.BindToTarget(renderer, generic, curve), kBoundFloat) << r.attribute;
        EXPECT_NEAR(binding.ReadFloat(curve), r.value, 1e-4f) << r.attribute;
        BoundCurve other;
        EXPECT_EQ(binding.BindToTarget(&hull, generic, other), kBoundNone) << r.attribute;
    }
    DestroyObjectChecked(hull.GetGameObjectPtr(), true);
}

TEST(Animation, NetworkProviderClampsTheRecordCount)
{
    TurretFixture f;
    AnimationClip& a = f.MoveClip("a", 1.0f);
    Animation& animation = f.Component({&a});
    IAnimationStateNetworkProvider* provider = GetAnimationStateNetworkProvider();
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->GetStateCount(animation), 1);
    AnimationStateForNetwork records[4] = {{true, 0.5f, 0.75f}, {true, 1, 1}, {true, 1, 1}, {true, 1, 1}};
    provider->SetStates(animation, records, 4); // a peer's count past the states
    AnimationState& state = *animation.GetState(&a);
    EXPECT_TRUE(state.IsEnabled());
    EXPECT_EQ(state.GetWeight(), 0.5f);
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.75f);
    AnimationStateForNetwork back[4] = {};
    provider->GetStates(animation, back, 4);
    EXPECT_EQ(back[0].time, 0.75f);
    EXPECT_FALSE(back[1].enabled);
}

TEST(Animation, EnabledFlagCurvesAndUnknownClassesBindAsTheyShould)
{
    AnimationFixture f;
    Transform& lamp = f.AddChild("Lamp");
    auto* light = static_cast<Behaviour*>(AddComponentOfClass(lamp.GetGameObject(), 108));
    ASSERT_NE(light, nullptr);
    AnimationClip& clip = f.Clip("c", kWrapClampHold);
    AddLinearFloat(clip, "Lamp", 108, "m_Enabled", 0.0f, 1.0f, 1.0f, 0.0f);
    AddLinearFloat(clip, "Lamp", -5, "m_Enabled", 0.0f, 1.0f, 1.0f, 0.0f);     // negative class
    AddLinearFloat(clip, "Lamp", 100000, "m_Enabled", 0.0f, 1.0f, 1.0f, 0.0f); // past the table
    AddLinearFloat(clip, "Lamp", 108, "m_NoSuchField", 0.0f, 1.0f, 1.0f, 0.0f);
    Animation& animation = f.Component({&clip});
    animation.Play(animation.GetState(&clip), 0);
    f.UpdateAt(0.25);
    EXPECT_TRUE(light->GetEnabled());
    f.UpdateAt(1.0);
    EXPECT_FALSE(light->GetEnabled());
    const dynamic_array<LegacyBoundCurve>& bound = animation.GetBoundCurves();
    ASSERT_EQ(bound.size(), 4u);
    EXPECT_NE(bound[0].type, 0u);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(bound[i].type, 0u) << i;
}

// With culling by renderers a component plays only while one of its renderers is visible, and
// catches up at once when one becomes visible.
TEST(Animation, CullingByRenderersFollowsVisibility)
{
    AnimationFixture f;
    Transform& block = f.AddChild("Block");
    AddComponentOfClass(block.GetGameObject(), 33);
    Renderer* renderer = static_cast<Renderer*>(AddComponentOfClass(block.GetGameObject(), 23));
    ASSERT_NE(renderer, nullptr);
    AnimationClip& clip = f.Clip("c", kWrapClampHold);
    AddLinearPosition(clip, "Block", 0.0f, Vector3f(0, 0, 0), 1.0f, Vector3f(0, 2, 0));
    Animation& animation = f.Component({&clip});
    animation.SetCullingType(Animation::kCullingByRenderers);
    animation.SetClips(animation.GetClips());
    animation.BuildStates();
    EXPECT_EQ(animation.GetRenderers().size(), 1u);
    EXPECT_FALSE(animation.IsVisible());
    EXPECT_EQ(animation.GetManagerList(), -1) << "invisible: in no update list";
    animation.Play(animation.GetState(&clip), 0);
    f.clock.time = 0.5;
    renderer->RendererBecameVisible();
    EXPECT_TRUE(animation.IsVisible());
    EXPECT_EQ(animation.GetManagerList(), 0);
    EXPECT_NEAR(block.GetLocalPosition().y, 1.0f, 1e-4f) << "caught up when it became visible";
    renderer->RendererBecameInvisible();
    EXPECT_EQ(animation.GetManagerList(), -1);
}

TEST(Animation, BlendShapeAndRendererEnabledCurves)
{
    AnimationFixture f;
    Transform& face = f.AddChild("Face");
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    mesh->SetVertices(positions, 3);
    BlendShapeData shapes;
    for (const char* name : {"Smile", "Blink"})
    {
        BlendShapeVertex delta = {};
        delta.vertex = Vector3f(0, 0, 1);
        delta.index = uint32_t(shapes.channels.size());
        shapes.vertices.push_back(delta);
        MeshBlendShape frame;
        frame.firstVertex = uint32_t(shapes.channels.size());
        frame.vertexCount = 1;
        shapes.shapes.push_back(frame);
        MeshBlendShapeChannel channel;
        channel.name.Assign(name, kMemDefault);
        channel.frameIndex = int32_t(shapes.channels.size());
        channel.frameCount = 1;
        shapes.channels.push_back(channel);
        shapes.fullWeights.push_back(100.0f);
    }
    mesh->SetBlendShapeData(shapes);
    auto* renderer = static_cast<SkinnedMeshRenderer*>(AddComponentOfClass(face.GetGameObject(), 137));
    ASSERT_NE(renderer, nullptr);
    renderer->SetMesh(mesh->GetInstanceID());
    AnimationClip& clip = f.Clip("c", kWrapClampHold);
    AddLinearFloat(clip, "Face", 137, "blendShape.Blink", 0.0f, 0.0f, 1.0f, 100.0f);
    AddLinearFloat(clip, "Face", 137, "blendShape.Frown", 0.0f, 0.0f, 1.0f, 100.0f); // no such channel
    AddLinearFloat(clip, "Face", 137, "m_Enabled", 0.0f, 1.0f, 1.0f, 0.0f);
    Animation& animation = f.Component({&clip});
    animation.Play(animation.GetState(&clip), 0);
    f.UpdateAt(0.25);
    EXPECT_NEAR(renderer->GetBlendShapeWeight(1), 25.0f, 1e-3f);
    EXPECT_EQ(renderer->GetBlendShapeWeight(0), 0.0f);
    EXPECT_TRUE(renderer->GetEnabled());
    EXPECT_EQ(animation.GetBoundCurves()[1].type, 0u);
    f.UpdateAt(1.0);
    EXPECT_FALSE(renderer->GetEnabled());
    DestroyObjectChecked(face.GetGameObjectPtr(), true);
    DestroyObjectChecked(mesh, true);
}

TEST(Animation, SpriteTintCurvesMoveOneChannel)
{
    AnimationFixture f;
    Transform& badge = f.AddChild("Badge");
    auto* sprite = static_cast<SpriteRenderer*>(AddComponentOfClass(badge.GetGameObject(), 212));
    ASSERT_NE(sprite, nullptr);
    sprite->SetColor(ColorRGBAf(1, 1, 1, 1));
    AnimationClip& clip = f.Clip("c", kWrapClampHold);
    AddLinearFloat(clip, "Badge", 212, "m_Color.a", 0.0f, 1.0f, 1.0f, 0.0f);
    AddLinearFloat(clip, "Badge", 212, "m_Color.x", 0.0f, 1.0f, 1.0f, 0.0f); // not a channel
    Animation& animation = f.Component({&clip});
    animation.Play(animation.GetState(&clip), 0);
    f.UpdateAt(0.25);
    EXPECT_NEAR(sprite->GetColor().a, 0.75f, 1e-5f);
    EXPECT_EQ(sprite->GetColor().r, 1.0f);
    EXPECT_EQ(animation.GetBoundCurves()[1].type, 0u);
}
