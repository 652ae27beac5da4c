// The unused-asset collection over 100,000 objects, against collecting the identifiers of the same
// graph from the same root with CollectObjectIDs.
//   BM_CollectUnusedAssets  the whole pass (list, roots, mapping, marking; nothing is unused, so
//                           nothing is deleted and every iteration sees the same world). The root is
//                           one asset with hide flag 32; below it a tree of assets, four owning
//                           references each.
//   BM_CollectObjectIDs     the reference: CollectObjectIDs of the root (every reference owning).
// Goals: the pass under 100 ms, and within 2x of BM_CollectObjectIDs.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <set>
#include <vector>

#include "Benchmarks/BenchEngine.h"

#include "Runtime/Assets/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Persistence/IDCollectorFunctor.h"
#include "Runtime/Serialize/SerializeTransfer.h"

class BenchTreeAsset : public NamedObject
{
    QUELLIN_OBJECT_CLASS(BenchTreeAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    BenchTreeAsset(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    std::vector<PPtr<Object>> m_Children;
    float m_Weight = 0.0f;
};

IMPLEMENT_OBJECT_CLASS(BenchTreeAsset, 381, "")

template<class TransferFunction>
void BenchTreeAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Children, "m_Children", kStrongPPtrMask);
    transfer.Transfer(m_Weight, "m_Weight");
}

IMPLEMENT_OBJECT_SERIALIZE(BenchTreeAsset)

namespace
{
constexpr int kObjects = 100000;

bool Silent(LogType, const char*, va_list)
{
    return false;
}

BenchTreeAsset* BuildWorld()
{
    static BenchTreeAsset* root = nullptr;
    if (root != nullptr)
        return root;
    StartBenchObjectModel({&RegisterClass_EditorExtension, &RegisterClass_NamedObject, &RegisterClass_GameObject,
                           &RegisterClass_Component, &RegisterClass_Transform, &RegisterClass_BenchTreeAsset});
    std::vector<BenchTreeAsset*> assets;
    assets.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i)
    {
        assets.push_back(static_cast<BenchTreeAsset*>(
            Object::Produce(TypeOf<BenchTreeAsset>(), 0, kMemBaseObject, kCreateObjectDefault)));
        if (i > 0)
            assets[(i - 1) / 4]->m_Children.push_back(PPtr<Object>(assets[i]));
    }
    root = assets[0];
    root->SetHideFlags(32);
    SetPrintfRedirect(&Silent); // the pass reports to the console every time
    return root;
}

void BM_CollectUnusedAssets(benchmark::State& state)
{
    BuildWorld();
    const size_t before = Object::GetInstanceIDToObjectMap()->size();
    for (auto _ : state)
        CollectUnusedAssets(false);
    if (Object::GetInstanceIDToObjectMap()->size() != before)
        state.SkipWithError("the pass deleted objects of the graph");
    state.counters["objects"] = double(before);
}
BENCHMARK(BM_CollectUnusedAssets)->Unit(benchmark::kMillisecond);

void BM_CollectObjectIDs(benchmark::State& state)
{
    BenchTreeAsset* root = BuildWorld();
    size_t found = 0;
    for (auto _ : state)
    {
        std::set<int32_t> ids;
        CollectObjectIDs(*root, ids);
        found = ids.size();
    }
    if (found != size_t(kObjects))
        state.SkipWithError("CollectObjectIDs missed objects");
    state.counters["objects"] = double(found);
}
BENCHMARK(BM_CollectObjectIDs)->Unit(benchmark::kMillisecond);
} // namespace
