#pragma once
// ResourceImage: a serialized file's companion data file, whole, in memory. A serialized file has
// up to three companions, its path with "resG", "res" or "resS" appended; the first two are loaded
// when the file is opened, "resS" is read on demand through StreamingInfo records.
//
//     ResourceImageGroup images;
//     images.LoadCompanions("level0");           // level0resG, level0res if they exist
//     if (ResourceImage* image = images.images[1]) ... image->GetData() ...

#include <cstddef>
#include <cstdint>

class ResourceImage
{
public:
    ResourceImage() : m_Data(nullptr), m_Size(0) {}
    ~ResourceImage() { Release(); }
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    // Reads the whole file (label Resource, 16-byte aligned). A failed read logs "Resource image
    // couldn't be loaded completely" and returns false; the image keeps its size and any unread
    // bytes are zero.
    bool Load(const char* path);
    void Release();

    const uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }

private:
    uint8_t* m_Data;
    size_t m_Size;
};

struct ResourceImageGroup
{
    enum
    {
        kCount = 3
    };
    static const char* const kExtensions[kCount]; // "resG", "res", "resS"

    ResourceImageGroup() : images{} {}
    ~ResourceImageGroup();
    ResourceImageGroup(const ResourceImageGroup&) = delete;
    ResourceImageGroup& operator=(const ResourceImageGroup&) = delete;

    // Loads the existing "resG" and "res" companions of a serialized file; "resS" stays empty.
    void LoadCompanions(const char* serializedFilePath);

    ResourceImage* images[kCount];
};
