#include "Runtime/Serialize/ResourceImage.h"

#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Serialize/FileReadService.h"

const char* const ResourceImageGroup::kExtensions[kCount] = {"resG", "res", "resS"};

bool ResourceImage::Load(const char* path, FileReadService* service)
{
    Release();
    FileReadService& files = service ? *service : GetFileReadService();
    size_t size = 0;
    bool ok = files.GetFileSize(path, size);
    m_Size = size;
    m_Data = static_cast<uint8_t*>(LabeledMalloc(size ? size : 1, 16, kMemResource, 0, __FILE__, __LINE__));
    if (ok && size > 0)
    {
        FileReadCommand command;
        command.path = path;
        command.buffer = m_Data;
        command.size = size;
        command.offset = 0;
        files.Request(command);
        files.WaitDone(command);
        ok = command.status.load() == FileReadCommand::kDone;
        if (command.bytesRead < size)
            std::memset(m_Data + command.bytesRead, 0, size - command.bytesRead);
    }
    if (!ok)
        LogMessage("Resource image couldn't be loaded completely", 0, __FILE__, __LINE__, kLogModeError, 0);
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

void ResourceImageGroup::LoadCompanions(const char* serializedFilePath, FileReadService* service)
{
    FileReadService& files = service ? *service : GetFileReadService();
    for (int i = 0; i < kCount; ++i)
    {
        const std::string companion = std::string(serializedFilePath) + kExtensions[i];
        size_t size = 0;
        if (i == 2 || !files.GetFileSize(companion.c_str(), size))
            continue; // "resS" is streamed on demand
        delete images[i];
        images[i] = new ResourceImage();
        images[i]->Load(companion.c_str(), &files);
    }
}
