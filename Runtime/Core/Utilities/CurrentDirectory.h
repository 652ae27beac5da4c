#pragma once
// The engine's current directory: relative paths resolve against it. Start-up sets it to
// the data folder; shut-down sets it to the empty text.

// Stores the path as the file system's current directory. Logs an error and does nothing
// when the file system has not been created.
void SetCurrentDirectory(const char* path);
