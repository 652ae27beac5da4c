#pragma once
// Small string helpers used across the engine: prefix and suffix tests, ASCII
// case-insensitive comparison, numbers to text and back, printf-style formatting, hex
// conversion, human-readable byte counts, trimming and splitting, outside text cut for
// messages. Results are standard
// strings on the system heap unless stated; an engine string converts from them directly.
//
//     if (StringStartsWith(path, "Assets/")) ...
//     std::string line = FormatString("%s: %d", name, count);
//     std::vector<std::string> words;
//     SplitString("OpenGL ES 3.2 Mesa 22", ' ', words, 4);   // OpenGL, ES, 3.2, "Mesa 22"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Runtime/Core/Strings/LabeledString.h"

// Prefix and suffix tests ------------------------------------------------------------------
bool StringStartsWith(const char* text, const char* prefix);
bool StringStartsWithNoCase(const char* text, const char* prefix); // A-Z folded to a-z
bool StringEndsWith(const char* text, size_t length, const char* suffix, size_t suffixLength);
bool StringEndsWithNoCase(const char* text, size_t length, const char* suffix, size_t suffixLength);

// Comparison: difference of the first differing (unsigned, folded) bytes, 0 when equal --------
int StringCompareNoCaseN(const char* a, const char* b, size_t count); // stops at a's terminator
int StringCompareNoCase(const char* a, const char* b);
int StringCompare(const char* a, const char* b);

// Text to numbers ------------------------------------------------------------------------
// Leading blanks, optional sign, decimal digits up to the first other character (no digits: 0),
// as atol; text beyond the 64-bit range saturates there, then the value is cut to int.
int StringToInt(const char* text);
uint64_t StringToUInt64(const char* text); // strtoull, base 10
// Optional sign, digits, optional "." and digits; no exponent. consumed receives the number
// of characters read (a "." counts even without digits after it). No digits gives 0; values
// beyond the float range round as RoundDoubleToFloat does (to infinity from 2^128 - 2^103 up).
float SimpleStringToFloat(const char* text, int* consumed = nullptr);

// Numbers to text ("%i", "%u", "%lli", "%llu", "%f") -------------------------------------
std::string IntToString(int32_t value);
std::string IntToStringUnsigned(uint32_t value);
std::string Int64ToString(int64_t value);
std::string UInt64ToString(uint64_t value);
std::string FloatToString(float value);

// Formatting -----------------------------------------------------------------------------
int VFormatToBuffer(char* buffer, size_t size, const char* format, va_list args);
int FormatToBuffer(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// At most 10239 characters; longer output is cut.
std::string FormatStringV(const char* format, va_list args);
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Hexadecimal -----------------------------------------------------------------------------
// 0-15 for 0-9, a-f, A-F; -1 for any other character.
int HexDigitToInt(char c);
// Two characters per byte, high half first; characters are not validated.
void HexToBytes(const char* text, size_t byteCount, uint8_t* out);
// Two lower-case digits per byte into out (2 * count characters, no terminator).
void BytesToHex(const uint8_t* bytes, size_t count, char* out);
std::string HexStringOfBytes(const uint8_t* bytes, size_t count);

// "511 B", "0.5 KB", "256.0 MB", "0.50 GB" (kMemTempAlloc); negative gives "Unknown" (kMemString).
LabeledString FormatBytesHumanReadable(int64_t bytes);

// Concatenation, trimming, splitting -------------------------------------------------------
std::string StringConcat(const char* first, const char* second);
std::string StringAppend(const std::string& text, const char* more);
// Removes leading and trailing characters that occur in set; an empty set keeps the text.
std::string TrimString(std::string_view text, std::string_view set);
// Appends the non-empty parts between separators. With maxParts above 1 the last part holds
// the rest of the text; 1 keeps the text whole; 0 or less means no limit.
void SplitString(std::string_view text, char separator, std::vector<std::string>& parts, int maxParts = 0);

// Outside text in messages -----------------------------------------------------------------
// A message that quotes text from outside the program (a name or value from a file, a path, a
// command-line argument) quotes at most this many bytes of it, so one huge value cannot flood
// a terminal or a log file.
constexpr size_t kMessageQuoteLimit = 200;
// The text as a message shows it: control characters escaped ("\n", "\t", "\x1b"), so the
// message stays one line; longer than `limit` bytes, its first and last parts (cut at character
// boundaries) around "...", followed by the whole length:
//     CutForMessage("Game.Loader")       -> Game.Loader
//     CutForMessage(<50 MB class name>)  -> Game.XXXX...XXXX (52428805 bytes)
std::string CutForMessage(std::string_view text, size_t limit = kMessageQuoteLimit);
// The same in quotes (double unless `quote` says), the length outside them:
//     QuoteForMessage(<50 MB class name>)  -> "Game.XXXX...XXXX" (52428805 bytes)
std::string QuoteForMessage(std::string_view text, size_t limit = kMessageQuoteLimit, char quote = '"');
