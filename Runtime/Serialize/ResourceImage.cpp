#include "Runtime/Serialize/ResourceImage.h"

#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"

const char* const ResourceImageGroup::kExtensions[kCount] = {"resG", "res", "resS"};

namespace
{
bool CompanionExists(const std::string& path)
{
    return GetFileSystem() != nullptr && FileExists(path);
}
}

bool ResourceImage::Load(const char* path)
{
    Release();
    const std::string name(path ? path : "");
    bool ok = CompanionExists(name);
    const size_t size = ok ? static_cast<size_t>(GetFileLength(name)) : 0;
    m_Size = size;
    m_Data = static_cast<uint8_t*>(LabeledMalloc(size ? size : 1, 16, kMemResource, 0, __FILE__, __LINE__));
    if (ok && size > 0)
    {
        AsyncReadCommand command;
        command.fileName = name;
        command.buffer = m_Data;
        command.size = size;
        command.offset = 0;
        AsyncReadRequest(&command);
        AsyncReadWaitDone(&command);
        ok = command.GetStatus() == kAsyncReadDone;
        // Reads are all or nothing: a failed one leaves zeros.
        if (!ok)
            std::memset(m_Data, 0, size);
        AsyncReadCloseFile(name);
    }
    if (!ok)
        LogErrorMessage("Resource image couldn't be loaded completely");
    return ok;
}

void ResourceImage::Release()
{
    if (m_Data != nullptr)
        LabeledFree(m_Data, kMemResource);
    m_Data = nullptr;
    m_Size = 0;
}

ResourceImageGroup::~ResourceImageGroup()
{
    for (ResourceImage*& image : images)
    {
        delete image;
        image = nullptr;
    }
}

void ResourceImageGroup::LoadCompanions(const char* serializedFilePath)
{
    for (int i = 0; i < kCount; ++i)
    {
        const std::string companion = std::string(serializedFilePath) + kExtensions[i];
        if (i == 2 || !CompanionExists(companion))
            continue; // "resS" is streamed on demand
        delete images[i];
        images[i] = new ResourceImage();
        images[i]->Load(companion.c_str());
    }
}
