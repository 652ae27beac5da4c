#include "Runtime/Core/Utilities/CurrentDirectory.h"

#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"

void SetCurrentDirectory(const char* path)
{
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
    {
        LogMessage("SetCurrentDirectory called before the file system was created.", 0, "", __LINE__, kLogModeError, 0);
        return;
    }
    fileSystem->SetCurrentDirectory(path ? path : "");
}
