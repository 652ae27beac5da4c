// The binding registry: generic bindings and their custom types, native fields found by their
// stored layout, custom bindings registered through the module object, the bound reads and
// writes, destroy listeners, and object-reference curves switching materials and sprites.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/Tests/AnimationFixture.h"
#include "Runtime/Animation/Torvik/MotionOutput.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Sprites/Sprite.h"

namespace
{
namespace Registry = AnimationBindingRegistry;

const int32_t kCameraClassID = 20;
const int32_t kMeshRendererClassID = 23;
const int32_t kLightClassID = 108;
const int32_t kSpriteRendererClassID = 212;

// A binding of the tests' own: "test.level" on any light, kept in the bound curve's value.
class LevelBinding : public IAnimationBinding
{
public:
    mutable float level = 0.0f;
    mutable int32_t writes = 0;
    float ReadFloat(const BoundCurve&) const override { return level; }
    void WriteFloat(const BoundCurve& curve, float value) const override
    {
        EXPECT_EQ(curve.customValue, 77u);
        level = value;
        ++writes;
    }
    bool CreateBinding(const char* attribute, bool isObjectReference, GenericBinding& out) const override
    {
        if (isObjectReference || std::strcmp(attribute, "test.level") != 0)
            return false;
        out.attribute = 7;
        return true;
    }
    int32_t BindToTarget(Object*, const GenericBinding& binding, BoundCurve& out) const override
    {
        out.customValue = binding.attribute * 11;
        return kBoundFloat;
    }
};

// Registered once for the whole run: registrations outlive a test.
const LevelBinding& TestBinding()
{
    static const LevelBinding binding;
    static bool registered = false;
    if (!registered)
    {
        GetTorvikAnimationInterface()->RegisterCustomBinding(kLightClassID, 15, &binding);
        registered = true;
    }
    return binding;
}

template<class T>
T* NewAsset()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

TEST(AnimationBindingRegistry, GenericBindingsTakeTheirCustomTypes)
{
    ASSERT_NE(GetTorvikAnimationInterface(), nullptr);
    TestBinding();
    const uint32_t kNameHash = 0xFFFFFFFFu;
    const struct
    {
        int32_t classID;
        const char* attribute;
        bool reference;
        int32_t customType;
        uint32_t attributeHash; // kNameHash: the CRC-32 of the attribute
    } cases[] = {
        {kLightClassID, "m_Intensity", false, 25, kNameHash},
        {kLightClassID, "test.level", false, 15, 7},
        {kLightClassID, "m_Enabled", false, 0, kNameHash},
        {kMeshRendererClassID, "m_Materials.Array.data[1]", true, 21, 1}, // derived from Renderer
        {kMeshRendererClassID, "m_Materials.Array.data[1]", false, 0, kNameHash},
        {kMeshRendererClassID, "m_ReceiveShadows", false, 26, kNameHash},
        {kMeshRendererClassID, "material._Color.r", false, 22, 0x40000000u | (CRC32("_Color") & 0x0FFFFFFFu)},
        {kMeshRendererClassID, "material._Color.x", false, 22, CRC32("_Color") & 0x0FFFFFFFu},
        {kMeshRendererClassID, "material._Color.a", false, 22, 0x70000000u | (CRC32("_Color") & 0x0FFFFFFFu)},
        {kMeshRendererClassID, "material._Color.z", false, 22, 0x20000000u | (CRC32("_Color") & 0x0FFFFFFFu)},
        {kMeshRendererClassID, "material._Glossiness", false, 22, 0x80000000u | (CRC32("_Glossiness") & 0x0FFFFFFFu)},
        {kMeshRendererClassID, "material._Color.rg", false, 0, kNameHash},
        {kMeshRendererClassID, "material._Color.q", false, 0, kNameHash},
        {kMeshRendererClassID, "material._Color.", false, 0, kNameHash},
        {kMeshRendererClassID, "material.", false, 0, kNameHash},
        {kMeshRendererClassID, "material._Color.r", true, 0, kNameHash},
        {kSpriteRendererClassID, "m_Sprite", true, 23, 0},
        {kSpriteRendererClassID, "m_Color.b", false, 23, 2},
        {137, "blendShape.Smile", false, 20, CRC32("Smile")},
        {224, "m_LocalPosition.z", false, 28, kNameHash},
        {120, "m_Parameters.widthMultiplier", false, 29, kNameHash},
        {96, "m_Time", false, 30, kNameHash},
        {kCameraClassID, "field of view", false, 0, kNameHash},
        {-5, "m_Intensity", false, 0, kNameHash},
        {364, "m_Intensity", false, 0, kNameHash},
        {9999, "m_Intensity", false, 0, kNameHash},
    };
    for (const auto& c : cases)
    {
        const GenericBinding b = Registry::CreateGenericBinding("Hull/Mast", c.classID, 0, c.attribute, c.reference);
        EXPECT_EQ(b.path, CRC32("Hull/Mast")) << c.attribute;
        EXPECT_EQ(int32_t(b.customType), c.customType) << c.classID << " " << c.attribute;
        const uint32_t expected = c.attributeHash == kNameHash ? CRC32(c.attribute) : c.attributeHash;
        EXPECT_EQ(b.attribute, expected) << c.attribute;
        EXPECT_EQ(b.isPPtrCurve, c.reference ? 1 : 0);
    }

    // Humanoid and root-motion curve names of the Animator become their slot, custom type 8 -
    // but not as object references.
    const int32_t slot = 20;
    const char* name = torvik::GetRootMotionBindingName(slot);
    const GenericBinding muscle = Registry::CreateGenericBinding("", 95, 0, name, false);
    EXPECT_EQ(muscle.customType, Registry::kMuscleCustomType);
    EXPECT_EQ(muscle.attribute, uint32_t(slot));
    EXPECT_TRUE(Registry::IsMuscleBinding(muscle));
    const GenericBinding reference = Registry::CreateGenericBinding("", 95, 0, name, true);
    EXPECT_EQ(reference.customType, 0);
    EXPECT_EQ(reference.attribute, CRC32(name));
    EXPECT_FALSE(Registry::IsMuscleBinding(reference));
}

TEST(AnimationBindingRegistry, ALaterBindingOfTheSameTypeReplacesOnlyTheObject)
{
    const LevelBinding& first = TestBinding();
    static const LevelBinding second;
    const size_t before = Registry::GetRegistrationCount();
    Registry::RegisterCustomBinding(kLightClassID, 15, &second);
    EXPECT_EQ(Registry::GetRegistrationCount(), before + 1);
    EXPECT_EQ(Registry::GetCustomBinding(15), &second);
    Registry::RegisterCustomBinding(kLightClassID, 15, &first);
    EXPECT_EQ(Registry::GetCustomBinding(15), &first);
    // Types outside 0-30 are not taken.
    Registry::RegisterCustomBinding(kLightClassID, 31, &second);
    Registry::RegisterCustomBinding(kLightClassID, -1, &second);
    EXPECT_EQ(Registry::GetRegistrationCount(), before + 2);
    EXPECT_EQ(Registry::GetCustomBinding(31), nullptr);
}

TEST(AnimationBindingRegistry, CustomBindingsMoveTheirProperty)
{
    const LevelBinding& custom = TestBinding();
    AnimationFixture f;
    Transform& lamp = f.AddChild("Lamp");
    Component* light = AddComponentOfClass(lamp.GetGameObject(), kLightClassID);
    ASSERT_NE(light, nullptr);
    light->ResetToDefaults();

    GenericBinding binding = Registry::CreateGenericBinding("Lamp", kLightClassID, 0, "test.level", false);
    BoundCurve bound;
    EXPECT_EQ(Registry::BindProperty(binding, lamp.GetGameObject(), bound), kBoundFloat);
    EXPECT_EQ(bound.bindType, 15);
    EXPECT_EQ(bound.customBinding, &custom);
    EXPECT_EQ(bound.targetObject, light);
    const int32_t writes = custom.writes;
    EXPECT_TRUE(Registry::SetBoundFloatValue(bound, 0.625f));
    EXPECT_EQ(custom.writes, writes + 1);
    EXPECT_EQ(Registry::GetBoundFloatValue(bound), 0.625f);

    // The light's own registration: intensity through its binding.
    binding = Registry::CreateGenericBinding("Lamp", kLightClassID, 0, "m_Intensity", false);
    EXPECT_EQ(Registry::BindProperty(binding, lamp.GetGameObject(), bound), kBoundFloat);
    Registry::SetBoundFloatValue(bound, 3.5f);
    EXPECT_EQ(Registry::GetBoundFloatValue(bound), 3.5f);

    // No component of the class, or nothing registered for a type: nothing bound.
    BoundCurve untouched;
    binding = Registry::CreateGenericBinding("", kLightClassID, 0, "test.level", false);
    EXPECT_EQ(Registry::BindProperty(binding, *f.root, untouched), kBoundNone);
    binding.customType = 19;
    EXPECT_EQ(Registry::BindCustomProperty(binding, lamp.GetGameObject(), untouched), kBoundNone);
    EXPECT_EQ(untouched.targetObject, nullptr);
}

TEST(AnimationBindingRegistry, NativeFieldsBindByTheirStoredLayout)
{
    AnimationFixture f;
    Transform& eye = f.AddChild("Eye");
    auto* camera = static_cast<Camera*>(AddComponentOfClass(eye.GetGameObject(), kCameraClassID));
    ASSERT_NE(camera, nullptr);
    camera->ResetToDefaults();

    const Registry::PropertyTable* table = Registry::GetClassTable(*camera, kCameraClassID);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Registry::GetClassTable(*camera, kCameraClassID), table); // built once
    for (uint64_t i = 1; i < table->count; ++i)
        EXPECT_LT(table->entries[i - 1].hash, table->entries[i].hash);

    const struct
    {
        const char* attribute;
        bool reference;
        int32_t answer, kind;
    } cases[] = {
        {"field of view", false, kBoundFloat, 5},
        {"m_BackGroundColor.g", false, kBoundFloat, 5}, // a field below a record: dotted path
        {"orthographic", false, kBoundBool, 6},
        {"m_Enabled", false, kBoundBool, 6}, // a byte shown as a bool
        {"m_BackGroundColor", false, kBoundNone, 0},
        {"m_CullingMask", false, kBoundNone, 0}, // not a float or bool
        {"field of view", true, kBoundNone, 0},  // a float is no object reference
        {"no such field", false, kBoundNone, 0},
    };
    for (const auto& c : cases)
    {
        const GenericBinding b = Registry::CreateGenericBinding("Eye", kCameraClassID, 0, c.attribute, c.reference);
        BoundCurve bound;
        EXPECT_EQ(Registry::BindProperty(b, eye.GetGameObject(), bound), c.answer) << c.attribute;
        EXPECT_EQ(bound.bindType, c.kind) << c.attribute;
        EXPECT_EQ(bound.targetObject == nullptr, c.answer == kBoundNone) << c.attribute;
    }

    GenericBinding b = Registry::CreateGenericBinding("Eye", kCameraClassID, 0, "field of view", false);
    BoundCurve fov;
    Registry::BindNativeProperty(b, eye.GetGameObject(), fov);
    EXPECT_TRUE(Registry::SetBoundFloatValue(fov, 42.0f));
    EXPECT_FALSE(Registry::SetBoundFloatValue(fov, 42.0f));
    EXPECT_EQ(camera->GetFov(), 42.0f);
    EXPECT_EQ(Registry::GetBoundFloatValue(fov), 42.0f);
    b = Registry::CreateGenericBinding("Eye", kCameraClassID, 0, "orthographic", false);
    BoundCurve ortho;
    Registry::BindNativeProperty(b, eye.GetGameObject(), ortho);
    Registry::SetBoundFloatValue(ortho, 0.0005f);
    EXPECT_FALSE(camera->GetOrthographic());
    Registry::SetBoundFloatValue(ortho, -0.5f);
    EXPECT_TRUE(camera->GetOrthographic());
    EXPECT_EQ(Registry::GetBoundFloatValue(ortho), 1.0f);

    // The game object's active state: class 1, "m_IsActive" only.
    BoundCurve active;
    b = Registry::CreateGenericBinding("Eye", 1, 0, "m_IsActive", false);
    EXPECT_EQ(Registry::BindProperty(b, eye.GetGameObject(), active), kBoundBool);
    EXPECT_EQ(active.bindType, 7);
    Registry::SetBoundFloatValue(active, 0.0f);
    EXPECT_FALSE(eye.GetGameObject().IsActive());
    EXPECT_EQ(Registry::GetBoundFloatValue(active), 0.0f);
    b = Registry::CreateGenericBinding("Eye", 1, 0, "m_Layer", false);
    EXPECT_EQ(Registry::BindProperty(b, eye.GetGameObject(), active), kBoundNone);
}

// A binding of a base class finds fields in the layout of the component's own class: a sprite
// renderer's flip flag is no field of a mesh renderer, whichever was bound first.
TEST(AnimationBindingRegistry, BaseClassBindingsUseTheComponentsOwnLayout)
{
    AnimationFixture f;
    Transform& flag = f.AddChild("Flag");
    Transform& hull = f.AddChild("Hull");
    auto* sprite = static_cast<SpriteRenderer*>(AddComponentOfClass(flag.GetGameObject(), kSpriteRendererClassID));
    ASSERT_NE(AddComponentOfClass(hull.GetGameObject(), kMeshRendererClassID), nullptr);
    ASSERT_NE(sprite, nullptr);
    const GenericBinding binding = Registry::CreateGenericBinding("", 25, 0, "m_FlipX", false);
    BoundCurve bound;
    EXPECT_EQ(Registry::BindProperty(binding, flag.GetGameObject(), bound), kBoundBool);
    Registry::SetBoundFloatValue(bound, 1.0f);
    EXPECT_TRUE(sprite->GetFlipX());
    BoundCurve other;
    EXPECT_EQ(Registry::BindProperty(binding, hull.GetGameObject(), other), kBoundNone);
    EXPECT_EQ(other.targetAddress, nullptr);
}

TEST(AnimationBindingRegistry, LegacyCurvesDriveNativeFields)
{
    AnimationFixture f;
    Transform& eye = f.AddChild("Eye");
    auto* camera = static_cast<Camera*>(AddComponentOfClass(eye.GetGameObject(), kCameraClassID));
    ASSERT_NE(camera, nullptr);
    camera->ResetToDefaults();
    AnimationClip& clip = f.Clip("zoom", kWrapClampHold);
    AddLinearFloat(clip, "Eye", kCameraClassID, "field of view", 0.0f, 60.0f, 1.0f, 20.0f);
    AddLinearFloat(clip, "Eye", kCameraClassID, "m_BackGroundColor.b", 0.0f, 0.0f, 1.0f, 1.0f);
    Animation& animation = f.Component({&clip});
    animation.Play(animation.GetState(&clip), 0);
    f.UpdateAt(0.25);
    EXPECT_NEAR(camera->GetFov(), 50.0f, 1e-4f);
    EXPECT_NEAR(camera->GetBackgroundColor().b, 0.25f, 1e-5f);
    f.UpdateAt(2.0);
    EXPECT_NEAR(camera->GetFov(), 20.0f, 1e-4f);
}

TEST(AnimationBindingRegistry, DestroyedTargetsLeaveTheirBoundCurves)
{
    AnimationFixture f;
    Transform& a = f.AddChild("A");
    Transform& b = f.AddChild("B");
    Component* first = AddComponentOfClass(a.GetGameObject(), kCameraClassID);
    Component* second = AddComponentOfClass(b.GetGameObject(), kCameraClassID);
    BoundCurve floats[3];
    const GenericBinding binding = Registry::CreateGenericBinding("", kCameraClassID, 0, "field of view", false);
    Registry::BindProperty(binding, a.GetGameObject(), floats[0]);
    Registry::BindProperty(binding, b.GetGameObject(), floats[1]);
    Registry::BindProperty(binding, a.GetGameObject(), floats[2]);
    ASSERT_EQ(floats[2].targetObject, first);
    Registry::BoundCurveArrays arrays;
    arrays.curves[1] = floats;
    arrays.counts[1] = 3;
    Registry::RegisterDestroyListeners(floats, 3, &arrays);
    DestroyObjectChecked(first, true);
    EXPECT_EQ(floats[0].targetObject, nullptr);
    EXPECT_EQ(floats[0].bindType, 0);
    EXPECT_EQ(floats[0].targetAddress, nullptr);
    EXPECT_EQ(floats[2].targetObject, nullptr);
    EXPECT_EQ(floats[1].targetObject, second);
    Registry::UnregisterDestroyListeners(floats, 3, &arrays);
    DestroyObjectChecked(second, true);
    EXPECT_EQ(floats[1].targetObject, second); // no longer listened to
}

TEST(AnimationBindingRegistry, ReferenceCurvesSwitchMaterialsAndSpritesAtTheirKeys)
{
    AnimationFixture f;
    Transform& hull = f.AddChild("Hull");
    AddComponentOfClass(hull.GetGameObject(), 33);
    auto* renderer = static_cast<Renderer*>(AddComponentOfClass(hull.GetGameObject(), kMeshRendererClassID));
    ASSERT_NE(renderer, nullptr);
    renderer->SetMaterialCount(2);
    Transform& flag = f.AddChild("Flag");
    auto* sprite = static_cast<SpriteRenderer*>(AddComponentOfClass(flag.GetGameObject(), kSpriteRendererClassID));
    ASSERT_NE(sprite, nullptr);
    Material* paints[3] = {NewAsset<Material>(), NewAsset<Material>(), NewAsset<Material>()};
    Sprite* flags[2] = {NewAsset<Sprite>(), NewAsset<Sprite>()};

    PPtrCurve materials;
    for (int i = 0; i < 3; ++i)
        materials.curve.push_back(PPtrKeyframe{0.5f * float(i), PPtr<Object>(paints[i])});
    PPtrCurve sprites;
    sprites.curve.push_back(PPtrKeyframe{0.0f, PPtr<Object>(flags[0])});
    sprites.curve.push_back(PPtrKeyframe{0.75f, PPtr<Object>(flags[1])});

    BoundCurve second, image, outOfRange;
    GenericBinding binding =
        Registry::CreateGenericBinding("Hull", kMeshRendererClassID, 0, "m_Materials.Array.data[1]", true);
    EXPECT_EQ(Registry::BindProperty(binding, hull.GetGameObject(), second), 21);
    binding = Registry::CreateGenericBinding("Hull", kMeshRendererClassID, 0, "m_Materials.Array.data[2]", true);
    EXPECT_EQ(Registry::BindProperty(binding, hull.GetGameObject(), outOfRange), 21);
    binding = Registry::CreateGenericBinding("Flag", kSpriteRendererClassID, 0, "m_Sprite", true);
    EXPECT_EQ(Registry::BindProperty(binding, flag.GetGameObject(), image), 213);

    const struct
    {
        float time;
        int material, sprite;
    } steps[] = {{-1.0f, 0, 0}, {0.2f, 0, 0}, {0.5f, 1, 0}, {0.74f, 1, 0}, {0.75f, 1, 1}, {1.0f, 2, 1}, {9.0f, 2, 1}};
    for (const auto& step : steps)
    {
        Registry::SetBoundObjectReference(second, materials.Evaluate(step.time));
        Registry::SetBoundObjectReference(outOfRange, materials.Evaluate(step.time));
        Registry::SetBoundObjectReference(image, sprites.Evaluate(step.time));
        EXPECT_EQ(renderer->GetMaterialInstanceID(1), paints[step.material]->GetInstanceID()) << step.time;
        EXPECT_EQ(renderer->GetMaterialInstanceID(0), 0) << step.time;
        EXPECT_EQ(sprite->GetSpriteID(), flags[step.sprite]->GetInstanceID()) << step.time;
        EXPECT_EQ(Registry::GetBoundObjectReference(image), flags[step.sprite]->GetInstanceID());
        EXPECT_EQ(Registry::GetBoundObjectReference(second), paints[step.material]->GetInstanceID());
        EXPECT_EQ(Registry::GetBoundObjectReference(outOfRange), 0);
    }
    EXPECT_EQ(PPtrCurve().Evaluate(1.0f), 0);
    DestroyObjectChecked(hull.GetGameObjectPtr(), true);
    DestroyObjectChecked(flag.GetGameObjectPtr(), true);
    for (Material* m : paints)
        DestroyObjectChecked(m, true);
    for (Sprite* s : flags)
        DestroyObjectChecked(s, true);
}
