// The kit's result texts, and the failures tests inject into named calls.
#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "Kits/AudioKit/Internal.h"

namespace audiokit
{
const char* ErrorString(int result)
{
    static const char* const kTexts[96] = {
        "No errors.",                                                                            // 0
        "The command is not valid here.",                                                        // 1
        "No channel could be allocated for the sound.",                                          // 2
        "The channel was stolen by a more important one.",                                       // 3
        "The output device rejected its buffer.",                                                // 4
        "Units of the graph could not be connected.",                                            // 5
        "The unit's channel format does not match its input.",                                   // 6
        "No unit of that kind was found.",                                                       // 7
        "The unit is running and cannot be changed this way.",                                   // 8
        "The unit graph is too deep to mix.",                                                    // 9
        "Too many channels are playing; no free or less important channel was found.",           // 10
        "The audio format is not supported by this build.",                                      // 11
        "A sound name could not be resolved.",                                                   // 12
        "The network request failed.",                                                           // 13
        "The network host could not be reached.",                                                // 14
        "The network host rejected the request.",                                                // 15
        "The network request timed out.",                                                        // 16
        "The data of the sound cannot be read yet.",                                             // 17
        "The audio code was given an encryption it cannot read.",                                // 18
        "The file is damaged or could not be read.",                                             // 19
        "The file could not be seeked.",                                                         // 20
        "The media holding the file went away.",                                                 // 21
        "End of file",                                                                           // 22
        "File not found.",                                                                       // 23
        "The file could not be unwound.",                                                        // 24
        "Unsupported file or audio format.",                                                     // 25
        "The remote server answered with an error.",                                             // 26
        "The remote server denied access.",                                                      // 27
        "The remote server could not be found.",                                                 // 28
        "The audio system could not be initialised.",                                            // 29
        "The audio system is already initialised.",                                              // 30
        "An error inside the audio kit.",                                                        // 31
        "An address was invalid.",                                                               // 32
        "A file operation was given no file.",                                                   // 33
        "The sound is not loaded into memory.",                                                  // 34
        "Value passed in was a NaN, Inf or denormalized float.",                                 // 35
        "An invalid object handle was used.",                                                    // 36
        "An invalid parameter was passed to this function.",                                     // 37
        "The position is outside the sound.",                                                    // 38
        "The speaker is not valid for the speaker mode.",                                        // 39
        "The sync point does not belong to this sound.",                                         // 40
        "The operation needs a system with no channels playing.",                                // 41
        "A vector was not of unit length or the vectors were not perpendicular.",                // 42
        "Not enough memory.",                                                                    // 43
        "The memory could not be mapped.",                                                       // 44
        "The memory type is not valid here.",                                                    // 45
        "The operation needs a 3D sound or channel.",                                            // 46
        "The operation needs a software sound or channel.",                                      // 47
        "The network connection failed.",                                                        // 48
        "The network socket failed.",                                                            // 49
        "The network address could not be resolved.",                                            // 50
        "The network request timed out.",                                                        // 51
        "A callback needed for this operation is missing.",                                      // 52
        "The operation is not allowed on a non-blocking sound until it has opened.",             // 53
        "Operation could not be performed because specified sound/DSP connection is not ready.", // 54
        "The output device is already in use.",                                                  // 55
        "The output device could not create its buffer.",                                        // 56
        "A call to the output device failed.",                                                   // 57
        "The output device took too long.",                                                      // 58
        "The output device does not support the format.",                                        // 59
        "Error initializing output device.",                                                     // 60
        "The output device needs hardware it does not have.",                                    // 61
        "The output device needs software mixing.",                                              // 62
        "The output device has no drivers.",                                                     // 63
        "The output device failed to write.",                                                    // 64
        "The plug-in failed.",                                                                   // 65
        "The plug-in is missing a callback.",                                                    // 66
        "The plug-in resource could not be found.",                                              // 67
        "The plug-in is of another version.",                                                    // 68
        "The recording device failed.",                                                          // 69
        "The reverb instance is not valid.",                                                     // 70
        "The sub-sound is already in use.",                                                      // 71
        "The sub-sound could not be played.",                                                    // 72
        "The sub-sound is not ready.",                                                           // 73
        "The sub-sound is of another format.",                                                   // 74
        "The sub-sound is out of range.",                                                        // 75
        "The sub-sound is already attached elsewhere.",                                          // 76
        "The sub-sound cannot be shared.",                                                       // 77
        "The sub-sound list is full.",                                                           // 78
        "The sound has no sub-sounds.",                                                          // 79
        "The operation is not supported by this object.",                                        // 80
        "The audio system is not initialised.",                                                  // 81
        "The feature is not built into this version.",                                           // 82
        "An update was made from inside a callback.",                                            // 83
        "The version of the data does not match.",                                               // 84
        "The event failed.",                                                                     // 85
        "The event parameter is out of range.",                                                  // 86
        "The event is playing too many instances.",                                              // 87
        "The event was not found.",                                                              // 88
        "The event project is damaged.",                                                         // 89
        "The event is already loaded.",                                                          // 90
        "The event has no music.",                                                               // 91
        "The event music could not be read.",                                                    // 92
        "The music's entry was not found.",                                                      // 93
        "The music's data is damaged.",                                                          // 94
        "The reverb property is out of range.",                                                  // 95
    };
    if (result < 0 || result > 95)
        return "Unknown error.";
    return kTexts[result];
}

namespace
{
struct Injection
{
    Result result;
    int callsLeft;    // calls let through before the failure
    int failuresLeft; // below 0: no end
};
std::mutex g_InjectionLock;
std::map<std::string, Injection> g_Injections;
std::atomic<bool> g_AnyInjection{false};
} // namespace

void SetInjectedFailure(const char* call, Result result, int afterCalls, int times)
{
    std::lock_guard<std::mutex> guard(g_InjectionLock);
    if (call == nullptr)
        return;
    if (result == kOK)
        g_Injections.erase(call);
    else
        g_Injections[call] = Injection{result, afterCalls, times};
    g_AnyInjection = !g_Injections.empty();
}

void ClearInjectedFailures()
{
    std::lock_guard<std::mutex> guard(g_InjectionLock);
    g_Injections.clear();
    g_AnyInjection = false;
}

namespace detail
{
Result InjectedFailure(const char* call)
{
    if (!g_AnyInjection.load(std::memory_order_relaxed))
        return kOK;
    std::lock_guard<std::mutex> guard(g_InjectionLock);
    auto found = g_Injections.find(call);
    if (found == g_Injections.end())
        return kOK;
    if (found->second.callsLeft > 0)
    {
        --found->second.callsLeft;
        return kOK;
    }
    const Result result = found->second.result;
    if (found->second.failuresLeft > 0 && --found->second.failuresLeft == 0)
    {
        g_Injections.erase(found);
        g_AnyInjection = !g_Injections.empty();
    }
    return result;
}
} // namespace detail
} // namespace audiokit
