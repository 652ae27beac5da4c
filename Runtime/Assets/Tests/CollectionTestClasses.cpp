#include "Runtime/Assets/Tests/CollectionTestClasses.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/SerializeTransfer.h"

namespace assets_test
{
IMPLEMENT_OBJECT_CLASS(ReferringAsset, 9401, "")
IMPLEMENT_OBJECT_CLASS(ReferringComponent, 9402, "")
IMPLEMENT_OBJECT_CLASS(UnvisitedAsset, 158, "")

template<class TransferFunction>
void ReferringAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_References, "m_References");
}
IMPLEMENT_OBJECT_SERIALIZE(ReferringAsset)

template<class TransferFunction>
void ReferringComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_References, "m_References");
}
IMPLEMENT_OBJECT_SERIALIZE(ReferringComponent)

template<class TransferFunction>
void UnvisitedAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_References, "m_References");
}
IMPLEMENT_OBJECT_SERIALIZE(UnvisitedAsset)
} // namespace assets_test

void RegisterCollectionTestClasses()
{
    using namespace assets_test;
    RegisterClass_ReferringAsset();
    RegisterClass_ReferringComponent();
    RegisterClass_UnvisitedAsset();
}
