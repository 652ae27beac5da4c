// The light component: setters' clamps, consistency rules, derived values, copy-on-write and the
// light manager's list.
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Lights/Tests/LightTestUtilities.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
template<class T>
T* MakeTexture(int32_t width, int32_t height, int32_t images)
{
    T* texture = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->ResetToDefaults();
    texture->InitTexture(width, height, kTexFormatRGBA32, 0, images, -1, 0);
    return texture;
}
// Renames a field of a running tree (and gives it a type and size), to stand for an older layout.
void RenameNode(TypeTree& tree, const char* from, const char* to, const char* type, int32_t byteSize)
{
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
        if (std::string(tree.GetString(tree.GetNode(i).m_NameStrOffset)) == from)
        {
            TypeTreeNode& node = tree.GetNode(TypeTreeIterator(&tree, i));
            node.m_NameStrOffset = tree.InternString(to);
            node.m_TypeStrOffset = tree.InternString(type);
            node.m_ByteSize = byteSize;
        }
}
} // namespace

TEST(Light, StoredFormRoundTripsAndOldLayoutsUpgrade)
{
    LightScope s;
    Light* source = s.Add(kLightSpot, Vector3f(0, 0, 0));
    source->SetSpotAngle(40);
    source->SetBakedIndex(0);
    source->SetIntensity(1.5f);
    const std::vector<uint8_t> bytes = WriteBytes(*source);
    Light* copy = s.Add(kLightPoint, Vector3f(0, 0, 0));
    ASSERT_TRUE(ReadBytes(*copy, bytes, false));
    EXPECT_EQ(bytes, WriteBytes(*copy));
    EXPECT_EQ(kLightSpot, copy->GetLightType());

    // Version 6 stored "m_ActuallyLightmapped" (a bool, aligned like the index after it) where
    // the baked index is now: false reads as -2. The intensity stays (only 5 and older doubled it).
    TypeTree tree = TreeOf(*source);
    tree.GetNode(tree.Root()).m_Version = 6;
    RenameNode(tree, "m_BakedIndex", "m_ActuallyLightmapped", "bool", 1);
    Light* old = s.Add(kLightPoint, Vector3f(0, 0, 0));
    ASSERT_TRUE(ReadThroughTree(*old, tree, bytes));
    EXPECT_EQ(-2, old->GetBakedIndex());
    EXPECT_FLOAT_EQ(1.5f, old->GetIntensity());
    EXPECT_FLOAT_EQ(10.0f, old->GetCookieSize());

    // Version 2 had no cookie size: twice the spot angle; and version 5 and older double the intensity.
    TypeTree older = TreeOf(*source);
    older.GetNode(older.Root()).m_Version = 2;
    RenameNode(older, "m_BakedIndex", "m_ActuallyLightmapped", "bool", 1);
    Light* oldest = s.Add(kLightPoint, Vector3f(0, 0, 0));
    ASSERT_TRUE(ReadThroughTree(*oldest, older, bytes));
    EXPECT_FLOAT_EQ(80.0f, oldest->GetCookieSize());
    EXPECT_FLOAT_EQ(3.0f, oldest->GetIntensity());
}

TEST(Light, IntensityIsClampedToZeroToEight)
{
    LightScope s;
    Light* light = s.Add(kLightPoint, Vector3f(0, 0, 0));
    const struct
    {
        float given, stored;
    } cases[] = {{-3, 0}, {20, 8}, {2.5f, 2.5f}, {0, 0}, {8, 8}};
    for (const auto& c : cases)
    {
        light->SetIntensity(c.given);
        EXPECT_FLOAT_EQ(c.stored, light->GetIntensity()) << c.given;
    }
}

TEST(Light, DefaultsGiveTheDerivedSpotAndAreaValues)
{
    LightScope s;
    Light* light = s.Add(kLightPoint, Vector3f(0, 0, 0));
    light->Precalc();
    const SharedLightData& d = light->GetLightData();
    EXPECT_NEAR(3.7320507f, d.cotanHalfSpotAngle, 1e-5f);
    EXPECT_NEAR(1.0352762f, d.invCosHalfSpotAngle, 1e-6f);
    EXPECT_NEAR(7.0533681f, d.areaLightRange, 1e-5f);
    EXPECT_EQ(0xFFFFFFFFu, d.m_CullingMask);
    EXPECT_EQ(4, d.m_Lightmapping);
    EXPECT_EQ(-1, d.m_BakedIndex);
    EXPECT_FLOAT_EQ(1.0f, light->GetBounceIntensity());
    // Point light: its position with w 1, attenuation 25 / range^2, no spot angle.
    EXPECT_FLOAT_EQ(1.0f, d.shaderData.position.w);
    EXPECT_FLOAT_EQ(0.25f, d.shaderData.quadAtten);
    EXPECT_FLOAT_EQ(-1.0f, d.shaderData.spotAngle);
}

TEST(Light, CheckConsistencyClampsSettings)
{
    LightScope s;
    Light* light = s.Add(kLightSpot, Vector3f(0, 0, 0));
    struct Case
    {
        float spotAngle, expectedAngle;
        float nearPlane, range, expectedNear;
        int32_t lightmapping, expectedLightmapping;
    } cases[] = {
        {0.5f, 1, 0.0001f, 5, 0.05f, 3, 4}, {200, 179, 0.0001f, 50, 0.1f, 0, 4}, {90, 90, 20, 10, 10, 8, 4},
        {30, 30, 0.2f, 10, 0.2f, 1, 1},     {30, 30, 0.2f, 10, 0.2f, 2, 2},      {30, 30, 0.2f, 10, 0.2f, 4, 4},
        {30, 30, 0.2f, 10, 0.2f, 5, 4},
    };
    for (const Case& c : cases)
    {
        light->SetSpotAngle(c.spotAngle);
        light->SetShadowNearPlane(c.nearPlane);
        light->SetRange(c.range);
        light->SetLightmapping(c.lightmapping);
        light->CheckConsistency();
        EXPECT_FLOAT_EQ(c.expectedAngle, light->GetSpotAngle()) << c.spotAngle;
        EXPECT_FLOAT_EQ(c.expectedNear, light->GetShadowNearPlane()) << c.nearPlane << " " << c.range;
        EXPECT_EQ(c.expectedLightmapping, light->GetLightmapping()) << c.lightmapping;
    }
}

TEST(Light, CookieKindMustMatchTheLightType)
{
    LightScope s;
    Texture2D* flat = MakeTexture<Texture2D>(64, 64, 1);
    Texture2D* wide = MakeTexture<Texture2D>(256, 128, 1);
    Cubemap* cube = MakeTexture<Cubemap>(32, 32, 6);
    struct Case
    {
        int32_t type;
        Texture* cookie;
        bool kept;
        bool squareError;
    } cases[] = {
        {kLightPoint, flat, false, false}, {kLightPoint, cube, true, false}, {kLightSpot, cube, false, false},
        {kLightSpot, wide, false, true},   {kLightSpot, flat, true, false},  {kLightDirectional, flat, true, false},
    };
    for (const Case& c : cases)
    {
        Light* light = s.Add(c.type, Vector3f(0, 0, 0));
        light->SetCookie(c.cookie);
        LogRecorder log;
        light->CheckConsistency();
        EXPECT_EQ(c.kept ? c.cookie->GetInstanceID() : 0, light->GetCookie()) << c.type;
        EXPECT_EQ(c.squareError ? 1u : 0u,
                  log.Count(kLogTypeError, "Spotlight cookies must be square (width and height must be equal)"));
    }
    DestroyObjectChecked(flat, true);
    DestroyObjectChecked(wide, true);
    DestroyObjectChecked(cube, true);
}

TEST(Light, ChangesSpareTheRecordAJobHolds)
{
    LightScope s;
    Light* light = s.Add(kLightPoint, Vector3f(0, 0, 0));
    light->SetColor(ColorRGBAf(1, 0, 0, 1));
    SharedLightData* held = light->GetSharedLightData();
    held->AddRef(); // a render job's reference
    light->SetColor(ColorRGBAf(0, 1, 0, 1));
    EXPECT_NE(held, light->GetSharedLightData());
    EXPECT_FLOAT_EQ(1.0f, held->m_Color.r);
    EXPECT_FLOAT_EQ(0.0f, held->m_Color.g);
    EXPECT_FLOAT_EQ(1.0f, light->GetColor().g);
    EXPECT_EQ(1, held->GetRefCount());
    held->Release(held->GetMemoryLabel());
    // A record nobody else holds is written in place.
    SharedLightData* own = light->GetSharedLightData();
    light->SetIntensity(2);
    EXPECT_EQ(own, light->GetSharedLightData());
}

TEST(Light, ShaderDataFollowsTheTypeAndTransform)
{
    LightScope s;
    Light* spot = s.Add(kLightSpot, Vector3f(1, 2, 3), Vector3f(0, 90, 0)); // forward +x
    spot->SetRange(5);
    spot->SetSpotAngle(60);
    const LightShaderData& d = spot->GetLightData().shaderData;
    EXPECT_FLOAT_EQ(3.0f, d.position.z);
    EXPECT_FLOAT_EQ(1.0f, d.position.w);
    EXPECT_NEAR(1.0f, d.spotDirection.x, 1e-5f);
    EXPECT_FLOAT_EQ(60.0f, d.spotAngle);
    EXPECT_FLOAT_EQ(1.0f, d.quadAtten);
    Light* sun = s.Add(kLightDirectional, Vector3f(5, 5, 5), Vector3f(90, 0, 0)); // forward -y
    const LightShaderData& sd = sun->GetLightData().shaderData;
    EXPECT_NEAR(-1.0f, sd.position.y, 1e-5f);
    EXPECT_FLOAT_EQ(0.0f, sd.position.w);
    EXPECT_FLOAT_EQ(0.0f, sd.quadAtten);
    // A moved light's record follows its transform.
    static_cast<Transform*>(spot->GetGameObject().GetTransformComponent())->SetPosition(Vector3f(7, 0, 0));
    EXPECT_FLOAT_EQ(7.0f, spot->GetLightData().shaderData.position.x);
}

TEST(LightManager, ListsEnabledLightsInOrder)
{
    LightScope s;
    LightManager& manager = *GetLightManager();
    const int32_t before = manager.GetLightCount();
    Light* a = s.Add(kLightPoint, Vector3f(0, 0, 0));
    Light* b = s.Add(kLightDirectional, Vector3f(0, 0, 0));
    Light* c = s.Add(kLightPoint, Vector3f(0, 0, 0));
    EXPECT_EQ(before + 3, manager.GetLightCount());
    c->SetCullingMask(1u << 4);
    dynamic_array<Light*> points = manager.GetLightsOfTypeInLayer(kLightPoint, 0);
    ASSERT_EQ(1u, points.size());
    EXPECT_EQ(a, points[0]);
    EXPECT_EQ(2u, manager.GetLightsOfTypeInLayer(kLightPoint, 36).size()); // layer 36 is bit 4: a and c
    a->SetEnabled(false);
    EXPECT_EQ(before + 2, manager.GetLightCount());
    EXPECT_EQ(nullptr, a->listNext);
    a->SetEnabled(true);
    // Re-enabled lights go to the tail.
    Light* last = nullptr;
    for (Light* l = manager.GetFirst(); l != nullptr; l = manager.GetNext(*l))
        last = l;
    EXPECT_EQ(a, last);
    // The side-by-side form holds the same lights in the same order.
    int32_t index = 0;
    for (Light* l = manager.GetFirst(); l != nullptr; l = manager.GetNext(*l), ++index)
        ASSERT_EQ(l, manager.GetLights()[index]) << index;
    EXPECT_EQ(manager.GetLightCount(), index);
    EXPECT_EQ(b, manager.FindMainLight(true));
    b->SetIntensity(0);
    EXPECT_EQ(nullptr, manager.FindMainLight(true));
    EXPECT_EQ(b, manager.FindMainLight(false));
}
