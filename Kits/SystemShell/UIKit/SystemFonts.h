#pragma once
// The installed system font that best matches a family and a style, for the text renderer's
// fonts that the application does not ship. The family is required, the style a preference: a
// family installed in a regular face only answers that face for a bold request (bold false).
//
//     SystemFontInfo info = FindSystemFont("DejaVu Sans", true, false);
//     if (!info.path.empty()) LoadFontFile(info.path);
//
// Over fontconfig. Texts are UTF-8; the path is empty when it would not fit the platform's
// 256-byte buffer (never a cut path) and when nothing matched, in which case every text is
// empty and both flags are false. Nothing is logged. Thread-safe. The system configuration is
// loaded on the first lookup and released, with fontconfig's own state, at exit.

#include <string>

struct SystemFontInfo
{
    std::string name; // the face's PostScript name (its full name when it has none)
    std::string family;
    std::string style;
    std::string path;
    bool bold = false;
    bool italic = false;
};

SystemFontInfo FindSystemFont(const char* family, bool bold, bool italic);
// The same lookup over a private fontconfig configuration file (tests, tools); the empty
// result when the file cannot be loaded.
SystemFontInfo FindSystemFontInConfiguration(const char* configurationFile, const char* family, bool bold, bool italic);
