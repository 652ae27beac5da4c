#pragma once
// What the asset-module tests share: the engine started with the build's classes, the persistent
// manager and files (no script runtime, no player preferences); a stand-in for the texture class
// the settings reference; the classes of earlier record layouts; the exit hook's recorder. Stored
// records by hand and the transfers in memory come from Tests/Support/StoredRecords.h.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/StoredRecords.h"

// Registered as "Texture2D" (class 28): what a cursor or a splash image references.
class TestTexture2D : public NamedObject
{
    QUELLIN_OBJECT_CLASS(TestTexture2D, NamedObject)
public:
    TestTexture2D(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

// Classes of the earlier bundle layouts (AssetBundleTests.cpp).
void RegisterAssetBundleFixtureClasses();

// The exit statuses the build settings asked for since the last Clear (the test environment's hook).
struct ExitRecorder
{
    static std::vector<int> statuses;
    static void Record(int status) { statuses.push_back(status); }
};
