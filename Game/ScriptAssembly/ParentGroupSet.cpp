#include "Game/ScriptAssembly/ParentGroupSet.h"

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include <cmath>
#include <string>

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/IO.h"
#include "scriptrt/Reflect.h"
#include "Kits/Packages/ScriptLanguage/Dynamic.h"
#include "ScriptAPI/Renderer.h"
#include "scriptrt/AppDomain.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/Streams.h"

SCRIPT_REFLECT(Game::ScriptAssembly::ParentGroupSet, "Game.ScriptAssembly", SCRIPT_FIELD(randomMaterial),
               SCRIPT_FIELD(materials), SCRIPT_FIELD(counts), SCRIPT_FIELD(parents), SCRIPT_FIELD(choice),
               SCRIPT_METHOD(PickMaterial), SCRIPT_METHOD(InsertEntry), SCRIPT_METHOD(RemoveEntry),
               SCRIPT_METHOD(ClearEntries), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void ParentGroupSet::ctor()
{
    materials = List<Ref<Material>>::New();
    counts = List<int32_t>::New();
    parents = List<Ref<GameObject>>::New();
    choice = WeightedChoice::New();
    InsertEntry(0);
}

int32_t ParentGroupSet::PickMaterial(Ref<GameObject> target)
{
    const int32_t count = materials->get_Count();
    if (count == 0)
        return 0;
    const float r = QuellinEngine::Random::Range(0.0f, 1.0f);
    const float v = choice->selectionCurve->Evaluate(r);
    int32_t k = int32_t(std::floor(v * float(count)));
    if (k >= count)
        k = count - 1;
    Ref<Material> material = materials->get_Item(k);
    if (!material)
        return 0;
    Ref<QuellinEngine::Renderer> renderer = target->GetComponent<QuellinEngine::Renderer>();
    if (!renderer)
        return 0;
    Ref<Array<Ref<Material>>> shared = renderer->get_sharedMaterials();
    if (!shared || shared->get_Length() == 0)
        return 0;
    renderer->set_sharedMaterial(material);
    return k;
}

void ParentGroupSet::InsertEntry(int32_t index)
{
    materials->Insert(index, nullptr);
    choice->InsertEntry(index, 50.0f);
    counts->Insert(index, 0);
    parents->Insert(index, nullptr);
}

void ParentGroupSet::RemoveEntry(int32_t index)
{
    if (materials->get_Count() == 0)
        return;
    materials->RemoveAt(index);
    choice->RemoveEntry(index);
    counts->RemoveAt(index);
    parents->RemoveAt(index);
}

void ParentGroupSet::ClearEntries()
{
    materials->Clear();
    choice->ClearEntries();
    counts->Clear();
    parents->Clear();
}
} // namespace Game::ScriptAssembly
