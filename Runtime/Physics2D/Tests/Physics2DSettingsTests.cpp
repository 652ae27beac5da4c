// The 2D settings and material: stored bytes, old layouts, the consistency checks, applying
// gravity and tunables to the world, the layer matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Physics2D/Core/b2World.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Serialize/TypeTreeIterator.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
// The settings record as the defaults store it, in either byte order.
std::vector<uint8_t> DefaultSettingsBytes(bool bigEndian)
{
    StoredBytes g(bigEndian);
    g.F32(0).F32(-9.81f);  // m_Gravity
    g.I32(0).I64(0);       // m_DefaultMaterial
    g.I32(8).I32(3);       // iterations
    g.F32(1).F32(0.2f).F32(8).F32(100).F32(360).F32(0.01f).F32(0.2f).F32(0.75f).F32(0.5f).F32(0.01f).F32(2);
    g.Bool(true).Bool(true).Bool(false).Align();
    g.I32(32);
    for (int i = 0; i < 32; ++i)
        g.U32(0xFFFFFFFFu);
    return g.bytes;
}

struct SettingsScope
{
    Physics2DSettings* settings;
    SettingsScope() : settings(NewObject<Physics2DSettings>()) { settings->ResetToDefaults(); }
    ~SettingsScope()
    {
        DestroyObjectChecked(settings, true);
        // The shared settings put the core's tunables back.
        GetPhysics2DSettings()->ApplyTunables();
        GetPhysics2DSettings()->ApplyGravity();
    }
};
} // namespace

TEST(Physics2DSettings, StoredBytesInBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        SettingsScope scope;
        const std::vector<uint8_t> golden = DefaultSettingsBytes(bigEndian);
        if (!bigEndian)
            EXPECT_EQ(FirstDifference(WriteBytes(*scope.settings), golden), -1);
        SettingsScope read;
        read.settings->SetGravity(Vector2f(1, 1));
        ASSERT_TRUE(ReadBytes(*read.settings, golden, bigEndian)) << bigEndian;
        EXPECT_FLOAT_EQ(read.settings->GetGravity().y, -9.81f);
        EXPECT_EQ(read.settings->GetPositionIterations(), 3);
        EXPECT_EQ(read.settings->GetLayerCollisionMatrix().size(), 32u);
    }
}
