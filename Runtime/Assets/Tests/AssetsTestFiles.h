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

namespace assets_test
{
// Object bytes in a file's byte order.
struct Bytes
{
    explicit Bytes(bool bigEndian = false) : big(bigEndian) {}

    Bytes& Raw(const void* value, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(value);
        for (size_t i = 0; i < size; ++i)
            data.push_back(big ? p[size - 1 - i] : p[i]);
        return *this;
    }
    Bytes& I32(int32_t value) { return Raw(&value, 4); }
    Bytes& I64(int64_t value) { return Raw(&value, 8); }
    // Length, bytes, zero padding to a multiple of 4.
    Bytes& Text(const std::string& text)
    {
        I32(static_cast<int32_t>(text.size()));
        data.insert(data.end(), text.begin(), text.end());
        while (data.size() % 4 != 0)
            data.push_back(0);
        return *this;
    }
    // A persistent pointer: file identifier, path identifier.
    Bytes& Pointer(int32_t fileID, int64_t pathID) { return I32(fileID).I64(pathID); }

    bool big;
    std::vector<uint8_t> data;
};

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
    return Bytes(bigEndian).Text(name).data;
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
