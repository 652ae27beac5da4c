// What the backend package logs when its service cannot open its database (a locked or unreadable
// file, a newer schema): every request after it is refused, so a run that needs the backend can
// only wait out its limits. End-to-end tests of online runs stop at that line and give its reason.
//
//     const std::string why = BackendOpenFailure(player.Output());
//     if (!why.empty())
//         ADD_FAILURE() << why;
#pragma once

#include <string>

// The line of `output` that says the backend service cannot open; empty without one.
inline std::string BackendOpenFailure(const std::string& output)
{
    const size_t at = output.find("Backend: the service cannot open: ");
    if (at == std::string::npos)
        return std::string();
    const size_t end = output.find('\n', at);
    return output.substr(at, end == std::string::npos ? std::string::npos : end - at);
}
