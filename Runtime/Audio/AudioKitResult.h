#pragma once
// The one form in which the audio module reports a failing kit call: the call's own text and the
// kit's error text, logged once as an error, while the operation goes on with a neutral value.
//
//     AUDIO_KIT_CALL(group->setVolume(volume));   // logs "<file>(<line>) : Error executing group->setVolume(volume)
//     (...)" if (AUDIO_KIT_CALL(system->update()) != 0) ...

#include <string>

// Logs a non-zero result in the "%s(%d) : Error executing %s (%s)" form; answers the result.
int LogAudioKitResult(int result, const char* file, int line, const char* callText);
// The kit's text for a result: its own text for 0 to 95, "Unknown error." above.
std::string AudioKitErrorText(int result);

#define AUDIO_KIT_CALL(call) LogAudioKitResult(static_cast<int>(call), __FILE__, __LINE__, #call)
