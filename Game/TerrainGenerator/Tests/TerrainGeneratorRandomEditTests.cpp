// Seeded random editing through the operations an editor front end uses. After every edit the
// generator's index web must hold: every index points into its pool, no pool entry is named
// twice, group numbers equal positions, every layer sits in exactly one folder once, and, after
// a recount, the counters equal the layers. A failure names its seed and step. Bounded: 20 seeds
// of 150 edits (copies each clone a game object, so the run takes about two minutes).
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "Game/TerrainGenerator/GeneratorRequests.h"
#include "Game/TerrainGenerator/Tests/GeneratorFixture.h"
#include "Tests/Support/LogRecorder.h"

namespace TerrainGeneratorTests
{
namespace
{
// The first broken rule of the generator's index web, or "".
std::string Broken(Ref<Generator> g)
{
    std::ostringstream out;
    std::map<int32_t, int> filterUses;
    std::map<int32_t, int> maskUses;
    auto noteFilters = [&](Ref<FilterIndexList> list, const std::string& where) {
        for (int32_t i = 0; i < list->indices->get_Count(); ++i)
        {
            const int32_t f = list->indices->get_Item(i);
            if (f < 0 || f >= g->filters->get_Count())
                out << where << " names filter " << f << " of " << g->filters->get_Count() << "; ";
            else
                ++filterUses[f];
        }
    };
    int32_t counts[6] = {0, 0, 0, 0, 0, 0};
    for (int32_t gi = 0; gi < g->layerGroups->get_Count(); ++gi)
    {
        Ref<LayerGroup> group = g->layerGroups->get_Item(gi);
        if (group->number != gi)
            out << "group " << gi << " has number " << group->number << "; ";
        std::map<int32_t, int> inFolders;
        for (int32_t f = 0; f < group->folders->folders->get_Count(); ++f)
        {
            Ref<List<int32_t>> indices = group->folders->folders->get_Item(f)->indices;
            for (int32_t i = 0; i < indices->get_Count(); ++i)
                ++inFolders[indices->get_Item(i)];
        }
        for (int32_t l = 0; l < group->layers->get_Count(); ++l)
        {
            if (inFolders[l] != 1)
                out << "group " << gi << " layer " << l << " sits in folders " << inFolders[l] << " times; ";
            inFolders.erase(l);
            Ref<GeneratorLayer> layer = group->layers->get_Item(l);
            if (layer->kind >= 0 && layer->kind < 6)
                ++counts[layer->kind];
            const std::string where = "group " + std::to_string(gi) + " layer " + std::to_string(l);
            noteFilters(layer->filterIndices, where);
            for (int32_t e = 0; e < layer->treeOutput->entries->get_Count(); ++e)
                noteFilters(layer->treeOutput->entries->get_Item(e)->filterIndices, where + " entry");
            Ref<ObjectOutput> out5 = layer->objectOutput;
            if (out5->choice->weights->get_Count() != out5->items->get_Count())
                out << where << " has " << out5->items->get_Count() << " items but "
                    << out5->choice->weights->get_Count() << " weights; ";
            for (int32_t i = 0; i < out5->items->get_Count(); ++i)
            {
                Ref<ObjectItem> item = out5->items->get_Item(i);
                if (item->hasChildGroup && (item->childGroup < 1 || item->childGroup >= g->layerGroups->get_Count()))
                    out << where << " item names group " << item->childGroup << "; ";
            }
        }
        for (auto& [index, times] : inFolders)
            out << "group " << gi << " folders name missing layer " << index << "; ";
    }
    for (int32_t f = 0; f < g->filters->get_Count(); ++f)
    {
        if (filterUses[f] > 1)
            out << "filter " << f << " named " << filterUses[f] << " times; ";
        Ref<List<int32_t>> masks = g->filters->get_Item(f)->maskIndices->indices;
        for (int32_t i = 0; i < masks->get_Count(); ++i)
        {
            const int32_t m = masks->get_Item(i);
            if (m < 0 || m >= g->masks->get_Count())
                out << "filter " << f << " names mask " << m << " of " << g->masks->get_Count() << "; ";
            else if (++maskUses[m] > 1)
                out << "mask " << m << " named twice; ";
        }
    }
    const int32_t counters[6] = {g->heightLayerCount, g->colorLayerCount, g->splatLayerCount,
                                 g->treeLayerCount,   g->grassLayerCount, g->objectLayerCount};
    g->CountLayerKinds();
    const int32_t recounted[6] = {g->heightLayerCount, g->colorLayerCount, g->splatLayerCount,
                                  g->treeLayerCount,   g->grassLayerCount, g->objectLayerCount};
    for (int k = 0; k < 6; ++k)
    {
        if (recounted[k] != counts[k])
            out << "counter " << k << " is " << recounted[k] << " after a recount of " << counts[k] << "; ";
        (void)counters[k];
    }
    return out.str();
}

class Editor
{
public:
    Editor(Ref<Generator> g, uint32_t seed) : g_(g), random_(seed) {}

    int32_t Pick(int32_t n) { return n <= 0 ? 0 : int32_t(random_() % uint32_t(n)); }

    // Group references form a tree: a new reference names a group that nothing names yet and
    // that is not the referrer's own group or an ancestor of it.
    int32_t FreeGroup(int32_t from)
    {
        std::set<int32_t> named;
        std::map<int32_t, int32_t> parent;
        ForItems([&](int32_t group, Ref<ObjectItem> item) {
            if (item->hasChildGroup)
            {
                named.insert(item->childGroup);
                parent[item->childGroup] = group;
            }
        });
        std::set<int32_t> ancestors;
        for (int32_t a = from; a >= 0 && !ancestors.count(a);)
        {
            ancestors.insert(a);
            auto p = parent.find(a);
            a = p == parent.end() ? -1 : p->second;
        }
        for (int32_t c = 1; c < g_->layerGroups->get_Count(); ++c)
            if (!named.count(c) && !ancestors.count(c))
                return c;
        return -1;
    }

    template<class Visit>
    void ForItems(Visit visit)
    {
        for (int32_t gi = 0; gi < g_->layerGroups->get_Count(); ++gi)
        {
            Ref<List<Ref<GeneratorLayer>>> layers = g_->layerGroups->get_Item(gi)->layers;
            for (int32_t l = 0; l < layers->get_Count(); ++l)
                for (int32_t i = 0; i < layers->get_Item(l)->objectOutput->items->get_Count(); ++i)
                    visit(gi, layers->get_Item(l)->objectOutput->items->get_Item(i));
        }
    }

    // One random edit; returns its name.
    std::string Edit()
    {
        Ref<List<Ref<LayerGroup>>> groups = g_->layerGroups;
        const int32_t gi = Pick(groups->get_Count());
        Ref<LayerGroup> group = groups->get_Item(gi);
        Ref<List<Ref<GroupEntry>>> folders = group->folders->folders;
        const int32_t layerCount = group->layers->get_Count();
        Ref<GeneratorLayer> layer = layerCount > 0 ? group->layers->get_Item(Pick(layerCount)) : nullptr;
        switch (Pick(20))
        {
            case 0: g_->AddLayerGroup(Pick(2) == 0); return "add group";
            case 1:
            {
                if (groups->get_Count() < 2)
                    return "none";
                // A group goes together with the reference to it, as the editor removes it.
                const int32_t victim = 1 + Pick(groups->get_Count() - 1);
                bool viaItem = false;
                for (int32_t g2 = 0; g2 < groups->get_Count() && !viaItem; ++g2)
                {
                    Ref<List<Ref<GeneratorLayer>>> layers = groups->get_Item(g2)->layers;
                    for (int32_t l = 0; l < layers->get_Count() && !viaItem; ++l)
                    {
                        Ref<ObjectOutput> out = layers->get_Item(l)->objectOutput;
                        for (int32_t i = 0; i < out->items->get_Count(); ++i)
                            if (out->items->get_Item(i)->hasChildGroup && out->items->get_Item(i)->childGroup == victim)
                            {
                                g_->RemoveObjectItem(out, i);
                                viaItem = true;
                                break;
                            }
                    }
                }
                if (!viaItem)
                    g_->RemoveLayerGroup(victim);
                return "remove group";
            }
            case 2:
            case 3:
            {
                const int32_t folder = Pick(folders->get_Count());
                const int32_t position = Pick(folders->get_Item(folder)->indices->get_Count() + 1);
                g_->InsertLayer(group, Pick(layerCount + 1), Pick(6), folder, position, Pick(2) == 0, true, true);
                return "insert layer";
            }
            case 4:
            {
                if (layerCount == 0)
                    return "none";
                const int32_t folder = Pick(folders->get_Count());
                Ref<List<int32_t>> indices = folders->get_Item(folder)->indices;
                if (indices->get_Count() == 0)
                    return "none";
                const int32_t position = Pick(indices->get_Count());
                g_->RemoveLayer(group, indices->get_Item(position), folder, position, true, true, true);
                return "remove layer";
            }
            case 5: group->folders->AddFolder(Pick(folders->get_Count() + 1)); return "add folder";
            case 6: g_->DeleteFolder(group, Pick(folders->get_Count())); return "delete folder";
            case 7:
            {
                const int32_t from = Pick(folders->get_Count());
                if (folders->get_Item(from)->indices->get_Count() == 0)
                    return "none";
                g_->MoveLayerToFolder(Pick(folders->get_Item(from)->indices->get_Count()), from,
                                      Pick(folders->get_Count()), group);
                return "move layer";
            }
            case 8:
                g_->SwapFolders(group, Pick(folders->get_Count()), Pick(folders->get_Count() + 1) - 1);
                return "swap folders";
            case 9:
                if (Pick(2) == 0)
                    g_->SortAllFolders(group);
                else
                    g_->SelectionSortFolder(group, Pick(folders->get_Count()));
                return "sort";
            case 10:
                if (!layer)
                    return "none";
                g_->AddFilter(Pick(layer->filterIndices->indices->get_Count() + 1), layer->filterIndices);
                return "add filter";
            case 11:
                if (!layer || layer->filterIndices->indices->get_Count() == 0)
                    return "none";
                g_->RemoveFilterRef(Pick(layer->filterIndices->indices->get_Count()), layer->filterIndices);
                return "remove filter";
            case 12:
            {
                if (!layer || layer->filterIndices->indices->get_Count() == 0)
                    return "none";
                Ref<TerrainFilter> f = g_->filters->get_Item(
                    layer->filterIndices->indices->get_Item(Pick(layer->filterIndices->indices->get_Count())));
                if (Pick(2) == 0 || f->maskIndices->indices->get_Count() == 0)
                    g_->AddMask(Pick(f->maskIndices->indices->get_Count() + 1), f->maskIndices);
                else
                    g_->RemoveMaskRef(Pick(f->maskIndices->indices->get_Count()), f->maskIndices);
                return "mask";
            }
            case 13:
            {
                if (!layer)
                    return "none";
                Ref<TreeOutput> trees = layer->treeOutput;
                if (Pick(2) == 0 || trees->entries->get_Count() == 0)
                    trees->InsertEntry(Pick(trees->entries->get_Count() + 1), g_, Pick(2) == 0);
                else
                    trees->RemoveEntry(Pick(trees->entries->get_Count()), g_);
                return "tree entry";
            }
            case 14:
            {
                if (!layer)
                    return "none";
                Ref<ObjectOutput> out = layer->objectOutput;
                if (Pick(3) != 0 || out->items->get_Count() == 0)
                {
                    g_->InsertObjectItem(out, Pick(out->items->get_Count() + 1));
                    const int32_t child = FreeGroup(gi);
                    // Only object layers place objects, so only they refer to groups.
                    if (child > 0 && layer->kind == 5 && Pick(2) == 0)
                    {
                        Ref<ObjectItem> item = out->items->get_Item(out->items->get_Count() - 1);
                        item->hasChildGroup = true;
                        item->childGroup = child;
                    }
                }
                else
                    g_->RemoveObjectItem(out, Pick(out->items->get_Count()));
                return "object item";
            }
            case 15:
            {
                if (layerCount < 2)
                    return "none";
                g_->SwapLayers(group, Pick(layerCount), group, Pick(layerCount + 1), Pick(2) == 0);
                return "swap layers";
            }
            case 16:
            {
                // Copies clone a game object each, so they are the rarer edits.
                if (!layer || Pick(3) != 0)
                    return "none";
                // A copy with its filters and child groups, put in place of a new layer.
                const int32_t folder = Pick(folders->get_Count());
                const int32_t count = folders->get_Item(folder)->indices->get_Count();
                const int32_t at = g_->FolderLayerPosition(count, folder, group);
                Ref<GeneratorLayer> copy = g_->CopyLayer(layer, true, true);
                g_->InsertLayer(group, at, 1, folder, count, false, true, false);
                group->layers->set_Item(at, copy);
                g_->CountLayerKinds();
                return "copy layer";
            }
            case 17:
            {
                if (!layer || Pick(3) != 0)
                    return "none";
                // Export into a package and import back as a new layer of the same group.
                Ref<LayerPackage> package = LayerPackage::New();
                package->layerGroups->Add(LayerGroup::New(0, 0));
                package->layerGroups->get_Item(0)->layers->Add(g_->CopyLayer(layer, false, false));
                const int32_t l = group->layers->IndexOf(layer);
                g_->ExportLayer(gi, l, 0, 0, package);
                const int32_t count = folders->get_Item(0)->indices->get_Count();
                const int32_t at = g_->FolderLayerPosition(count, 0, group);
                g_->InsertLayer(group, at, 1, 0, count, false, false, false);
                group->layers->set_Item(
                    at, g_->CopyLayer(package->layerGroups->get_Item(0)->layers->get_Item(0), false, false));
                g_->ImportLayer(gi, at, 0, 0, package);
                g_->CountLayerKinds();
                return "export and import";
            }
            case 18:
            {
                if (!layer || layer->filterIndices->indices->get_Count() < 1)
                    return "none";
                Ref<FilterIndexList> list = layer->filterIndices;
                g_->SwapFilterRefs(list, Pick(list->indices->get_Count()), list, Pick(list->indices->get_Count() + 1));
                return "swap filters";
            }
            default:
            {
                // The repair check with removal of unused entries.
                g_->CheckLayers(System::String::FromUTF8(GeneratorRequests::kRepair), 0, true);
                return "repair";
            }
        }
    }

private:
    Ref<Generator> g_;
    std::mt19937 random_;
};

TEST_F(TerrainGenerator, RandomEditsKeepEveryIndexPointingAtItsEntry)
{
    constexpr int kSteps = 150;
    LogRecorder quiet;
    for (uint32_t seed = 1; seed <= 20; ++seed)
    {
        Ref<Generator> g = NewGenerator(1);
        Editor editor(g, seed);
        for (int step = 0; step < kSteps; ++step)
        {
            const std::string edit = editor.Edit();
            const std::string broken = Broken(g);
            ASSERT_EQ(broken, "") << "seed " << seed << " step " << step << " after " << edit;
        }
        // The unused-filter and unused-mask reports with removal leave every entry referenced.
        g->CheckLayers(System::String::FromUTF8(GeneratorRequests::kRepair), 0, true);
        for (int32_t f = 0; f < g->filters->get_Count(); ++f)
            EXPECT_EQ(g->IsFilterUsed(f), 1) << "seed " << seed << " filter " << f;
        for (int32_t m = 0; m < g->masks->get_Count(); ++m)
            EXPECT_EQ(g->IsMaskUsed(m), 1) << "seed " << seed << " mask " << m;
        ASSERT_EQ(Broken(g), "") << "seed " << seed << " after the closing repair";
        QuellinEngine::Object::DestroyImmediate(g->get_gameObject());
        objects.clear();
    }
}
} // namespace
} // namespace TerrainGeneratorTests
