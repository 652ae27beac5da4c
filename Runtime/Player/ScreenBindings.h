#pragma once
// The internal calls of QuellinEngine.Screen over the screen manager; the engine start-up
// registers them with the others, before the script runtime starts.
//
//     RegisterScreenInternalCalls();

void RegisterScreenInternalCalls();
