#pragma once
// A fixture for tests of the player preferences from script: a container and a bundle with an
// identifier in a fresh folder, the standard user defaults made afresh from them, so nothing of
// the user's own preferences is touched; removed afterwards.
#include <string>

#include <gtest/gtest.h>

class PreferencesTestFolder : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Saves the preferences, then lets a fresh store read the property-list file.
    void SaveAndReload();
    std::string PreferencesFile() const;

    std::string m_Root;
};
