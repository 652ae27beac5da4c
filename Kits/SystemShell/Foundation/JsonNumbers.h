#pragma once
// Guards RapidJSON's full-precision number parsing. A number whose digits are all zero but whose
// exponent is large ("0e308", "-0.00E+400") sends that parser into a bit count of zero, which is
// undefined and in practice reads back garbage (-6.057e-269 for "0e308"). Such a number is zero
// whatever its exponent, so every full-precision read goes through the guard first:
//
//     const std::string text = plat::GuardFullPrecisionNumbers(fileText);
//     document.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
//
// The guard writes those exponents as zeros of the same length, so the value (and the sign of a
// negative zero), every other byte and every error offset stay as they were.

#include <string>
#include <string_view>

namespace plat
{
std::string GuardFullPrecisionNumbers(std::string_view text);
} // namespace plat
