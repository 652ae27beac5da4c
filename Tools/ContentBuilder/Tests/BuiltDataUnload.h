#pragma once
// Loading built data in tests and undoing it. LoadBuiltData reads a built folder's global managers
// (without, then with graphics), maps its level and asset files (appending their names to
// mappedFiles) and loads the first scene; it answers "" or what failed. UnloadBuiltData undoes a
// test's load: the scene's objects, the objects read from the mapped files and the files'
// mappings, and (when any file was mapped) the scene's managers, so that the next test loads into
// a clean player; when the built-in resource file was mapped, its rows are registered afresh.
#include <filesystem>
#include <string>
#include <vector>

class GameObject;

std::string LoadBuiltData(const std::filesystem::path& data, std::vector<std::string>& mappedFiles);
void UnloadBuiltData(const std::vector<std::string>& mappedFiles);
// The first loaded game object of that name (null: none).
GameObject* FindGameObjectNamed(const char* name);
