#pragma once
// The internal calls of QuellinEngine.Time over the time manager; the engine start-up registers
// them with the others, before the script runtime starts.
//
//     RegisterTimeInternalCalls();

void RegisterTimeInternalCalls();
