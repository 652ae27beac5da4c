#include "Runtime/Camera/Billboards/BillboardRenderer.h"

#include <cmath>
#include <new>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Billboards/BillboardAsset.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTreeConversions.h"

IMPLEMENT_OBJECT_CLASS_FULL(BillboardRenderer, 227, "", false, nullptr, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(BillboardRenderer)

namespace
{
// Billboard nodes batch with each other only.
constexpr uint32_t kBillboardNodeFlags = 1;
} // namespace

BillboardRenderer::BillboardRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(kRendererType, label, mode)
{
}

BillboardRenderer::~BillboardRenderer() = default;

BillboardAsset* BillboardRenderer::GetBillboard() const
{
    Object* object = Object::IDToPointer(m_Billboard.GetInstanceID());
    return object != nullptr ? dynamic_cast<BillboardAsset*>(object) : nullptr;
}

void BillboardRenderer::SetBillboard(int32_t assetID)
{
    m_Billboard = PPtr<BillboardAsset>(assetID);
    SetDirty();
}

int32_t BillboardRenderer::GetMaterialInstanceID(int32_t index) const
{
    const int32_t own = Super::GetMaterialCount() > 0 ? Super::GetMaterialInstanceID(0) : 0;
    if (own != 0 || index != 0)
        return own;
    const BillboardAsset* asset = GetBillboard();
    return asset != nullptr ? asset->GetMaterialID() : 0;
}

void BillboardRenderer::UpdateLocalAABB()
{
    const BillboardAsset* asset = GetBillboard();
    m_Data.m_LocalAABB = asset != nullptr ? asset->GetBounds() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

int32_t BillboardRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    BillboardAsset* asset = GetBillboard();
    if (asset == nullptr || asset->GetData() == nullptr)
        return -1;
    const int32_t index = Super::AddAsRenderNode(queue, request);
    if (index < 0)
        return index;
    RenderNode& node = queue.GetNode(uint32_t(index));
    auto* data = static_cast<BillboardRenderNodeData*>(request.cursor->Allocate(sizeof(BillboardRenderNodeData)));
    if (data == nullptr)
        return index;
    Vector3f scale(1, 1, 1);
    float yaw = 0;
    if (Transform* t = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr)
    {
        scale = t->GetWorldScaleLossy();
        yaw = QuaternionToEuler(t->GetRotation(), kOrderZXY).y;
    }
    BillboardData* shared = asset->GetData();
    shared->AddRef();
    new (data) BillboardRenderNodeData{shared, {std::fabs(scale.x), std::fabs(scale.y), yaw, 0.0f}};
    node.kindData = data;
    node.drawOne = &Billboard::DrawNode;
    node.drawBatch = &Billboard::DrawNodes;
    node.cleanup = &Billboard::ReleaseNode;
    node.batchingFlags = kBillboardNodeFlags;
    return index;
}
