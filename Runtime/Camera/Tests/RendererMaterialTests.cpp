// A renderer's material slots as script code reaches them: its own instances made on first use
// and kept, the array growing to cover the slot asked for, and the shared materials as stored.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Tests/CameraTestClasses.h"
#include "Runtime/Shaders/Material.h"

namespace
{
TEST(RendererMaterials, InstancesAreMadeOncePerSlotAndTheArrayGrowsToTheSlot)
{
    TestRenderer* renderer = MakeRenderer("Hull", Vector3f(0, 0, 0));
    Material* first = Material::CreateEmpty(4, kMemBaseObject);
    first->SetName("Paint");
    Material* second = Material::CreateEmpty(4, kMemBaseObject);
    renderer->SetMaterialCount(2);
    renderer->SetMaterial(first->GetInstanceID(), 0);
    renderer->SetMaterial(second->GetInstanceID(), 1);

    Material* own = renderer->GetMaterialArray(0, 0);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, first);
    EXPECT_STREQ(own->GetName(), "Paint (Instance)");
    EXPECT_EQ(own->GetOwnerRendererID(), renderer->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterialInstanceID(0), own->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterialArray(0, 0), own);
    EXPECT_EQ(renderer->GetSharedMaterial(0), own);

    Material* beyond = renderer->GetMaterialArray(5, 0);
    ASSERT_NE(beyond, nullptr);
    EXPECT_EQ(renderer->GetMaterialCount(), 6);
    for (int32_t slot = 2; slot < 5; ++slot)
        EXPECT_EQ(renderer->GetMaterialInstanceID(slot), 0) << slot;
    EXPECT_EQ(renderer->GetMaterialInstanceID(5), beyond->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterialArray(5, 0), beyond);
    EXPECT_EQ(renderer->GetSharedMaterial(1), second);
    EXPECT_EQ(renderer->GetSharedMaterial(3), nullptr);

    for (Material* material : {own, beyond, first, second, Material::GetDefault()})
        Object::Destroy(material);
    Material::CleanupClass();
    DestroyObject(renderer->GetGameObjectPtr());
    Renderer::UpdatePendingRenderers(true);
}
} // namespace
