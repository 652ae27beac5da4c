// FactionPaint: the hull's paint slot follows the owner's faction; other slots, other renderers
// and units without an owner or a paint for their faction keep what was authored.
#include <gtest/gtest.h>

#include <initializer_list>

#include "Game/Cameras/Effects/FactionPaint.h"
#include "Game/Cameras/Effects/Tests/EffectsFixture.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/MeshRenderer.h"

namespace EffectsTest
{
using QuellinEngine::GameObject;
using QuellinEngine::Material;
using QuellinEngine::MeshRenderer;
using QuellinEngine::Renderer;

template<class T>
Ref<scriptrt::Array<Ref<T>>> ListOf(std::initializer_list<Ref<T>> values)
{
    Ref<scriptrt::Array<Ref<T>>> a = scriptrt::Array<Ref<T>>::New(int64_t(values.size()));
    int64_t i = 0;
    for (const Ref<T>& v : values)
        (*a)[i++] = v;
    return a;
}

class FactionPaint : public EffectsScene
{
protected:
    static Ref<Material> NewMaterial(const char* name) { return NewNamedMaterial(name); }
    // A unit of `owner` with a hull renderer (paint, deck) painted by faction, and a turret
    // renderer beside it that is not listed.
    Ref<Game::FactionPaint> PaintedUnit(int32_t owner)
    {
        Ref<Game::BattleUnit> unit = Unit("Ship", owner);
        Ref<GameObject> object = unit->get_gameObject();
        hull = Part(object, "Look");
        turret = Part(object, "Turret");
        Ref<Game::FactionPaint> paint = object->AddComponent<Game::FactionPaint>();
        paint->paints = ListOf<Material>({paints[0], paints[1], nullptr, paints[3], paints[4]});
        paint->hulls = ListOf<Renderer>({hull});
        return paint;
    }
    Ref<MeshRenderer> Part(const Ref<GameObject>& parent, const char* name)
    {
        Ref<GameObject> part = GameObject::New(System::String::FromUTF8(name));
        part->get_transform()->SetParent(parent->get_transform(), false);
        Ref<MeshRenderer> renderer = part->AddComponent<MeshRenderer>();
        renderer->set_sharedMaterials(ListOf<Material>({authored, deck}));
        return renderer;
    }
    static Ref<Material> Slot(const Ref<MeshRenderer>& renderer, int64_t slot)
    {
        return (*renderer->get_sharedMaterials())[slot];
    }

    Ref<Material> authored = NewMaterial("authored");
    Ref<Material> deck = NewMaterial("deck");
    Ref<Material> paints[5] = {NewMaterial("grey"), NewMaterial("blue"), NewMaterial("steel"), NewMaterial("red"),
                               NewMaterial("maroon")};
    Ref<MeshRenderer> hull, turret;
};

TEST_F(FactionPaint, TheHullSlotTakesThePaintOfTheOwnersFactionAndFollowsItsChanges)
{
    Ref<Game::FactionPaint> paint = PaintedUnit(1);
    Frame();
    ASSERT_NE(paint->unit, nullptr);
    Ref<Game::PlayerRecord> owner = paint->unit->Owner();
    ASSERT_NE(owner, nullptr);
    const int32_t faction = owner->faction;
    ASSERT_EQ(faction, 3);
    EXPECT_EQ(Slot(hull, 0), paints[3]);
    EXPECT_EQ(Slot(hull, 1), deck) << "only the paint slot";
    EXPECT_EQ(Slot(turret, 0), authored) << "only the listed renderers";

    struct Case
    {
        int32_t faction;
        Ref<Material> expected; // null: the last paint stays
    };
    const Case cases[] = {
        {4, paints[4]}, {1, paints[1]}, {2, nullptr}, // no paint for the faction: the hull stays as it was
        {7, nullptr},                                 // past the paints
        {0, paints[0]},
    };
    Ref<Material> last = paints[3];
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.faction);
        owner->faction = c.faction;
        Frame();
        if (c.expected != nullptr)
            last = c.expected;
        EXPECT_EQ(Slot(hull, 0), last);
        EXPECT_EQ(paint->paintedFaction, c.faction);
    }
    owner->faction = faction;
}

TEST_F(FactionPaint, AUnitWithoutAnOwnerOrOutsideTheSlotsKeepsItsAuthoredPaint)
{
    Ref<Game::FactionPaint> noOwner = PaintedUnit(9); // no such player
    Frame();
    EXPECT_EQ(Slot(hull, 0), authored);
    EXPECT_EQ(noOwner->paintedFaction, -1);

    Ref<Game::FactionPaint> pastSlots = PaintedUnit(0);
    pastSlots->slot = 2;
    Frame();
    EXPECT_EQ(Slot(hull, 0), authored);
    EXPECT_EQ(Slot(hull, 1), deck);
}
} // namespace EffectsTest
