#pragma once
// The pieces a battle scene cannot be played without. A scene is a battle scene when one of its
// objects carries the battle manager (Game.BattleManager); the builder refuses one that lacks any
// of these, naming the first missing piece:
//
//   the HUD canvas            a Game.BattleSetup whose alwaysSpawnedPrefab holds a
//                             Game.BattleHudController (or the controller in the scene itself)
//   the status-display        the HUD's unitDisplayContainer: where each unit's
//   spawners' container       UnitStatusDisplaySpawner puts its display
//   the HUD's references      each of `hudReferences` (the controller's fields that hold objects)
//                             set, but for the few the controller finds or makes itself when it
//                             wakes; a prefab edit that drops one would leave a dead panel
//   the battle controls       a Game.BattleControls
//   the sound view            the Game.BattleSetup (it attaches BattleSoundView) and an AudioListener
//   the effect prefabs        a Game.AirStrikeController with its explosion, flak, splash and smoke
//                             prefabs set
//   the fog                   a Game.FogOfWar and a camera's Game.FogOfWarImageEffect
//
//     std::string error = CheckBattleScene(sceneText, "Content/scenes/OpenSea.json", readPrefab,
//                                          ObjectReferenceFields("Game", "BattleHudController"));
//
// `readPrefab` answers a prefab's source text by its name after "@prefab:" ("hud/BattleHud"), or
// false when there is none. Any other scene passes; so does text that is not JSON (the scene's own
// parse reports it).
#include <functional>
#include <string>
#include <vector>

using PrefabTextReader = std::function<bool(const std::string& name, std::string& text)>;

std::string CheckBattleScene(const std::string& sceneText, const std::string& where, const PrefabTextReader& readPrefab,
                             const std::vector<std::string>& hudReferences = {});

// The stored fields of the registered script class `nameSpace`.`name` that hold an engine object
// or an array of them (public, not static, not marked unsaved), in declaration order; empty when
// no such class is registered.
std::vector<std::string> ObjectReferenceFields(const char* nameSpace, const char* name);

// Drop-downs whose entries the game reads back as values of an enumeration, refused when an entry
// does not say the value it gives:
//   - the options window's language, quality, interface size and display choice: the chosen
//     entry's text is parsed as the name of a value, so every entry must name one (a text that
//     names none would end the handler that reads it);
//   - the options view model's quality and interface-size drop-downs (a Game.DropdownBinding to
//     Game.MnOptionsMenu's QualityLevel or InterfaceSize, found through the binding's context):
//     the chosen entry's index is the value, so entry i must bear the name of value i.
// Checked in scenes and prefabs alike, for each such drop-down referenced from the same document
// (`ownPrefab`: the prefab's own name, which its references into itself carry; empty for a
// scene); a missing or unregistered enumeration passes. The message names the file, the
// drop-down's object path, the entry's text and the enumeration with its names in value order.
// `checked`, when given, receives the path of every drop-down looked at.
//
//     std::string error = CheckEnumeratedDropdowns(prefabText, "Content/prefabs/menus/MenuCanvas.json",
//                                                  "menus/MenuCanvas");
std::string CheckEnumeratedDropdowns(const std::string& text, const std::string& where,
                                     const std::string& ownPrefab = std::string(),
                                     std::vector<std::string>* checked = nullptr);

// The stored calls of a HUD prefab's buttons, sliders, toggles and event triggers (each entry of
// an "m_PersistentCalls" "m_Calls" list), refused when one would do nothing when it is pressed:
// its target object unset, no method named, a target inside the prefab (`ownPrefab`: its name)
// that the prefab does not have or that lacks the component named, or a method the target's
// script class (or a class it derives from) does not declare with the argument the call's mode
// passes. The message names the file, the object holding the call, its component and the call.
//
//     std::string error = CheckStoredCalls(prefabText, "Content/prefabs/hud/BattleHud.json", "hud/BattleHud");
std::string CheckStoredCalls(const std::string& text, const std::string& where, const std::string& ownPrefab);
