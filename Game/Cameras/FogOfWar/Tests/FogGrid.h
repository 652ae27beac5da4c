#pragma once
// A fog-of-war manager on a small hand-made grid, without its set-up or worker: the tests set the
// heights and cells themselves and call the computation steps directly. One world unit is one cell
// unless a test asks otherwise; the height span is 255, so a world height is its height byte.
#include <string>

#include <gtest/gtest.h>

#include "Game/Cameras/FogOfWar/FogOfWar.h"
#include "ScriptAPI/GameObject.h"

namespace FogTest
{
using Game::FogOfWar;
using QuellinEngine::Color32;
using QuellinEngine::Vector3;
using scriptrt::Ref;

class FogGrid : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A grid of `res` x `res` cells over `world` units, heights 0, cells zero.
    void Make(int32_t res, int32_t world = 0, float span = 255.0f);
    // A revealer record that is active, at (x, y, z), radii r and R.
    static Ref<FogOfWar::Revealer> Eye(int32_t mode, Vector3 at, float inner, float outer);
    void SetHeight(int32_t x, int32_t z, int32_t value) { fog->heights->at(x, z) = value; }
    Color32& Cell(int32_t x, int32_t z) { return (*fog->currentCells)[x + z * fog->resolution]; }
    uint8_t Red(int32_t x, int32_t z) { return Cell(x, z).r; }
    // The red bytes as rows of '#' (255), '.' (0) and '+' (anything else), top row z = res - 1.
    std::string Picture();
    // Clears the current cells' red bytes and marks with one revealer.
    void RevealOnce(const Ref<FogOfWar::Revealer>& eye);

    // Static, so the collector sees them.
    static inline Ref<QuellinEngine::GameObject> object;
    static inline Ref<FogOfWar> fog;
};

// Empties the manager's static revealer lists and instance (the lists outlive every manager).
void ClearFogStatics();
} // namespace FogTest
