#pragma once
// The application's standard folders, as paths.
//
//     std::string saves = Application::GetPersistentDataPath();   // created when missing
//     std::string level = AppendPathName(Application::GetDataPath(), "level0");

#include <string>

namespace Application
{
// The file system's application folder joined with "Data".
std::string GetDataPath();
// The platform's persistent data folder, created (with its parents) when missing; empty
// when the platform has none or it cannot be created.
std::string GetPersistentDataPath();
// The same for the platform's temporary cache folder.
std::string GetTemporaryCachePath();
} // namespace Application

// Always the relative name "Shared".
std::string GetSharedDataFolder();
