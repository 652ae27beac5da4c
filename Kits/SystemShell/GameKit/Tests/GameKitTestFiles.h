#pragma once
// Fixture files for the social-platform substitute: a 1 x 1 PNG and a complete state file, used
// by the kit's tests and by the Game Center layer's tests.

#include <cstdint>
#include <string>
#include <vector>

namespace plat_test
{
inline std::vector<uint8_t> OnePixelPng()
{
    return {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
            0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00,
            0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01,
            0x0D, 0x0A, 0x2D, 0xB4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
}

// Ana (local, photo "ana.png"), Ben (friend with photo), Cy (not a friend, no photo); two
// descriptions (one with "badge.png"), one achievement at 60 %, a leaderboard "hi" with three
// scores and an empty one "empty". Dates are seconds since 1970.
inline const char* CompleteStateFile()
{
    return R"({
  "localPlayer": { "playerID": "G:1", "alias": "Ana", "underage": true, "photo": "ana.png" },
  "players": [
    { "playerID": "G:2", "alias": "Ben", "friend": true, "photo": "ana.png" },
    { "playerID": "G:3", "alias": "Cy" }
  ],
  "achievementDescriptions": [
    { "identifier": "first", "title": "First", "achievedDescription": "Done", "unachievedDescription": "Not yet",
      "hidden": false, "maximumPoints": 10, "image": "badge.png" },
    { "identifier": "second", "title": "Second", "hidden": true, "maximumPoints": 20 }
  ],
  "achievements": [ { "identifier": "first", "percentComplete": 60, "lastReportedDate": 86400 } ],
  "leaderboards": [
    { "identifier": "hi", "title": "High scores", "scores": [
      { "playerID": "G:3", "value": 500, "date": 1000 },
      { "playerID": "G:2", "value": 700, "date": 2000, "formattedValue": "700 pts" },
      { "playerID": "G:1", "value": 300, "date": 999000 } ] },
    { "identifier": "empty" }
  ]
})";
}
} // namespace plat_test
