#pragma once
// The internal calls of QuellinEngine.PlayerPrefs over the player preferences (PlayerPrefs.h);
// the engine start-up registers them with the others, before the script runtime starts.
//
//     RegisterPlayerPrefsInternalCalls();

void RegisterPlayerPrefsInternalCalls();
