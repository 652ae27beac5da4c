#include <gtest/gtest.h>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"

TEST(TerrainCurve, Placeholder) {}
