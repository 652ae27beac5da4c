#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/SerializedFileWriter/StoredBytes.h"

namespace
{
bool Same(const dynamic_array<uint8_t>& a, const dynamic_array<uint8_t>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

void ReadSwapped(Object& object, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer<true> transfer;
    transfer.SetupRead(source, 0, bytes.size(), 0, object.GetMemoryLabel());
    object.VirtualRedirectTransfer(transfer);
    EXPECT_EQ(transfer.End(), bytes.size());
}

// Writes the object, reads it into a fresh one each way (binary, the other byte order, by type
// tree), and expects each to write the same bytes again.
template<class T>
void ExpectRoundTrips(T& written, T& (*fresh)())
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(written, bytes, 0));
    TypeTree tree;
    GenerateTypeTree(written, tree, 0);
    dynamic_array<uint8_t> again(kMemTempAlloc);

    T& plain = fresh();
    ASSERT_TRUE(ReadObjectFromMemory(plain, bytes, 0));
    WriteObjectToMemory(plain, again, 0);
    EXPECT_TRUE(Same(again, bytes)) << "binary";

    dynamic_array<uint8_t> swapped(bytes);
    SwapToBigEndian(tree, swapped);
    T& big = fresh();
    ReadSwapped(big, swapped);
    WriteObjectToMemory(big, again, 0);
    EXPECT_TRUE(Same(again, bytes)) << "other byte order";

    T& byTree = fresh();
    ASSERT_TRUE(ReadObjectWithTypeTree(byTree, tree, bytes.data(), bytes.size(), 0));
    WriteObjectToMemory(byTree, again, 0);
    EXPECT_TRUE(Same(again, bytes)) << "type tree";
}

// The fresh systems and their own game objects: a read takes the written system's game object
// reference, so each is destroyed through the object it was made on.
std::vector<ParticleSystem*> s_Made;
std::vector<GameObject*> s_MadeObjects;
ParticleSystem& FreshSystem()
{
    s_Made.push_back(CreateTestSystem("Read", 0u));
    s_MadeObjects.push_back(&s_Made.back()->GetGameObject());
    return *s_Made.back();
}

TEST(ParticleSystem, StoredFormRoundTripsAndStartsWithTheMainSettings)
{
    ParticleSystem* ps = CreateTestSystem("Stored", 31u);
    ParticleSystemMainSettings& main = ps->GetMainSettings();
    main.lengthInSec = 2.5f;
    main.simulationSpeed = 1.5f;
    main.looping = false;
    main.moveWithTransform = kSimulationSpaceWorld;
    main.scalingMode = kScalingModeShape;
    main.startDelay.SetConstantScalar(0.25f);
    ps->GetInitialModule().maxNumParticles = 77;
    ps->GetEmissionModule().burstCount = 2;
    ps->GetCollisionModule().enabled = true;
    ps->GetTrailModule().ratio = 0.5f;
    ExpectRoundTrips<ParticleSystem>(*ps, &FreshSystem);
    EXPECT_EQ(s_Made[0]->GetInitialModule().maxNumParticles, 77);
    EXPECT_TRUE(s_Made[1]->GetCollisionModule().enabled);
    EXPECT_EQ(s_Made[2]->GetMainSettings().scalingMode, kScalingModeShape);
    // After a read the system stays step by step until it restarts.
    EXPECT_TRUE(s_Made[0]->GetState().proceduralInvalid);

    // The system's own fields by hand, after the game object reference (12 bytes); the other
    // byte order of the same bytes is the swapped read above.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToMemory(*ps, bytes, 0);
    StoredBytes out(false);
    out.F32(2.5f).F32(1.5f).Bool(false).Bool(false).Bool(false).Bool(false).Align();
    out.F32(0.25f); // the start delay's scalar leads its curve
    ASSERT_GE(bytes.size(), 12 + out.bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 12, bytes.begin() + 12 + out.bytes.size()), out.bytes);
    for (GameObject* made : s_MadeObjects)
        DestroyGameObjectHierarchy(*made);
    s_Made.clear();
    s_MadeObjects.clear();
    DestroyTestSystem(ps);
}

std::vector<GameObject*> s_Renderers;
ParticleSystemRenderer& FreshRenderer()
{
    ParticleSystem* ps = CreateTestSystem("Renderer", 0u);
    s_Renderers.push_back(&ps->GetGameObject());
    return *ps->GetGameObject().QueryComponent<ParticleSystemRenderer>();
}

TEST(ParticleSystemRenderer, StoredFormRoundTripsAndClamps)
{
    ParticleSystemRenderer& r = FreshRenderer();
    r.m_RenderMode = ParticleSystemRenderer::kRenderStretch;
    r.m_LengthScale = 3.0f;
    r.m_Pivot = Vector3f(1, 2, 3);
    r.m_UseCustomVertexStreams = true;
    r.m_VertexStreamMask = 31;
    ExpectRoundTrips<ParticleSystemRenderer>(r, &FreshRenderer);
    struct Case
    {
        float minSize, maxSize, normal, expectedMin, expectedMax, expectedNormal;
    };
    const Case cases[] = {
        {0.1f, 0.5f, 0.5f, 0.1f, 0.5f, 0.5f},
        {-1.0f, -2.0f, -1.0f, 0.0f, 0.0f, 0.0f},
        {0.6f, 0.5f, 3.0f, 0.6f, 0.6f, 1.0f},
    };
    for (const Case& c : cases)
    {
        r.m_MinParticleSize = c.minSize;
        r.m_MaxParticleSize = c.maxSize;
        r.m_NormalDirection = c.normal;
        r.CheckConsistency();
        EXPECT_EQ(r.m_MinParticleSize, c.expectedMin);
        EXPECT_EQ(r.m_MaxParticleSize, c.expectedMax);
        EXPECT_EQ(r.m_NormalDirection, c.expectedNormal);
    }
    EXPECT_EQ(r.GetMesh(), nullptr);
    r.SetMesh(nullptr);
    EXPECT_EQ(r.GetCachedMesh(0), nullptr);
    for (GameObject* go : s_Renderers)
        DestroyGameObjectHierarchy(*go);
    s_Renderers.clear();
}
} // namespace
