#pragma once
// Player preferences in a folder of the test program's own: a container and a bundle whose
// Info.plist names an identifier, the standard user defaults made afresh from them, so nothing
// of the user's own preferences is read or touched.
//
//     const std::string root = CreatePreferencesFolder("profile", "com.quellin.profile");
//     ASSERT_FALSE(root.empty());
//     EnterPreferencesFolder(root, "player");
//     ...
//     LeavePreferencesFolder(root);

#include <string>

// A fresh folder /tmp/quellin-`name`-XXXXXX with bundle/Info.plist; "" when it cannot be made.
std::string CreatePreferencesFolder(const char* name, const char* bundleIdentifier);

// The container, the bundle and the program's arguments ({program}) point at `root`.
void EnterPreferencesFolder(const std::string& root, const char* program);

// Lets go of `root` and removes it.
void LeavePreferencesFolder(const std::string& root);
