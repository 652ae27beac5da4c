#pragma once
// What the asset tests share to build serialized files: object bytes assembled by hand in either
// byte order (so a shared reader and writer mistake cannot hide), files written with the
// serialized-file writer into a folder of the test's own, and the identifiers the engine's
// persistent manager gives their objects.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/SerializedFileWriter/StoredBytes.h"

namespace assets_test
{
struct StoredObject
{
    int64_t pathID;
    int32_t classID;
    std::vector<uint8_t> bytes;
    const TypeTree* tree = nullptr;
};

// The named-object stand-ins' bytes: the name alone.
inline std::vector<uint8_t> NamedBytes(const std::string& name, bool bigEndian = false)
{
    return StoredBytes(bigEndian).Str(name).bytes;
}

// A fresh folder per test; objects the test loaded are destroyed at the end.
class AssetFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int s_Counter = 0;
        folder = std::filesystem::temp_directory_path() /
                 ("quellin_assets_" + std::to_string(::getpid()) + "_" + std::to_string(++s_Counter));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        for (int32_t id : tracked)
            if (Object* object = Object::IDToPointer(id))
                Object::Destroy(object);
        std::filesystem::remove_all(folder);
    }

    std::string Write(const std::string& name, const std::vector<StoredObject>& objects, bool bigEndian = false,
                      bool typeTrees = false, const std::vector<std::string>& externals = {})
    {
        SerializedFileWriter::Settings settings;
        settings.bigEndian = bigEndian;
        settings.typeTrees = typeTrees;
        SerializedFileWriter writer(settings);
        for (const StoredObject& object : objects)
            writer.AddRawObject(object.pathID, object.classID, object.bytes.data(), object.bytes.size(), object.tree);
        for (const std::string& external : externals)
            writer.AddExternal(external.c_str(), GUID(), 0);
        const std::filesystem::path path = folder / name;
        std::filesystem::create_directories(path.parent_path());
        EXPECT_TRUE(writer.WriteToFile(path.string().c_str()));
        return path.string();
    }

    int32_t ID(const std::string& path, int64_t localID)
    {
        const int32_t id = GetPathNamePersistentManager()->InstanceIDForPathAndLocalID(path.c_str(), localID);
        tracked.push_back(id);
        return id;
    }
    // Loads (and tracks) the object of a file.
    Object* Load(const std::string& path, int64_t localID) { return Object::IDToPointer(LoadID(path, localID)); }
    int32_t LoadID(const std::string& path, int64_t localID)
    {
        const int32_t id = ID(path, localID);
        GetPersistentManager().LoadObject(id);
        return id;
    }

    std::filesystem::path folder;
    std::vector<int32_t> tracked;
};
} // namespace assets_test
