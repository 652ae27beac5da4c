#pragma once
// The source kind "lists": every text file (.csv, .txt, .json, .xml) below Content/lists becomes a
// text asset in "resources.assets", named by its file's stem, which the resource manager indexes
// under "lists/" + its path in the folder without extension, lower case ("lists/captains"). The
// names contract ("contract/names.json", part of every data set) names each list the game reads in
// its "lists" section ({"captains": {"file": "captains.csv", "resource": "lists/captains"}}); each
// must be there and agree. The language files below Content/loc become text assets the same way
// under "loc/" ("loc/English/menus.csv": "loc/english/menus"), one folder per language by its
// system-language name; the contract names none of them. Text must be UTF-8 without zero bytes.

struct ContentKind;
ContentKind TextResourceSourceKind();
