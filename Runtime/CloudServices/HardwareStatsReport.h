#pragma once
// The hardware statistics report: once per installation, after the graphics start, a form post
// describing the device to the statistics endpoint ("/HWStats.cgi"), when the project allows
// analytics submission and the session is interactive. The endpoint's host and the text mixed
// into the report's digest are settings with no built-in value: without them no report is made
// and nothing is marked as sent.
//
//     SetHardwareStatsEndpoint({"https://stats.example.com", "<28-character digest text>"});
//     SendHardwareStatsReport(holder);         // the graphics-initialised callback does this
//
// Main thread.

#include <string>

class WWW;

namespace QuellinEngine::Connect
{
struct HardwareStatsEndpoint
{
    std::string host;         // scheme and host, no path; empty: no reports
    std::string digestSecret; // mixed into the digest the endpoint checks; empty: no reports
};
void SetHardwareStatsEndpoint(const HardwareStatsEndpoint& endpoint);
const HardwareStatsEndpoint& GetHardwareStatsEndpoint();

// Space to "+", bytes below 0x20 or above 0x7E and @&;:<>=?"'/\!#%+ to "%xx" (lower case).
std::string UrlEncodeFormValue(const std::string& text);

// The report's form body (the digest included).
std::string BuildHardwareStatsBody();
// Makes the report when due; the started request goes into the holder (released first).
void SendHardwareStatsReport(WWW*& holder);
// Registers the report on the graphics-initialised callbacks; the clean-up removes it and
// releases the request.
void InstallHardwareStatsReport();
void UninstallHardwareStatsReport();
// Builds a web request of the form post; tests replace it (null: the engine's WWW).
typedef WWW* HardwareStatsPostFunction(const std::string& url, const std::string& body);
void SetHardwareStatsPostFunction(HardwareStatsPostFunction* function);
WWW* PostHardwareStatsForm(const std::string& url, const std::string& body);
} // namespace QuellinEngine::Connect
