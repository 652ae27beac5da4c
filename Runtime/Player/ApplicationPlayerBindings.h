#pragma once
// The internal calls of QuellinEngine.Application that the player answers (quitting, the frame-rate
// target, background loading, running in the background, screen captures); the engine start-up registers them
// with the others, before the script runtime starts.
//
//     RegisterApplicationPlayerInternalCalls();

void RegisterApplicationPlayerInternalCalls();

// Application.Quit: both quit flags of the input manager, so the frame entry ends the player after
// the frame that is running; without an input manager, a logged error.
void ApplicationRequestQuit();
