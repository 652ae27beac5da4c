#pragma once
// Undoes a test's load of built data: the scene's objects, the objects read from the mapped files
// and the files' mappings, and (when any file was mapped) the scene's managers, so that the next
// test loads into a clean player.
#include <string>
#include <vector>

void UnloadBuiltData(const std::vector<std::string>& mappedFiles);
