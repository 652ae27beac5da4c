#pragma once
// The builder's movies step: every Content/movies/**/<name>.json is a recipe that becomes the movie
// file Raw/<path>.qmov in the data folder, which the shell's full-screen video plays by path.
//
//     {
//       "size": [160, 120], "rate": 15, "seconds": 2,
//       "pictures": ["bars", "square", "number"],
//       "tone": {"hz": 440, "gain": 0.5, "rate": 22050, "channels": 1},
//       "keyInterval": 15
//     }
//
// "rate" is frames per second, a number or [numerator, denominator] ([30000, 1001]); the movie has
// "seconds" x rate frames, rounded. Pictures are drawn in the order listed over a black frame:
// "bars" (seven colour bars over the top two thirds), "square" (a white square of an eighth of
// the height moving right by that much every frame, wrapping), "number" (the frame number in
// large blocky digits in the bottom third). "tone" is a sine wave at "gain" (0 to 1) for the whole
// movie, split into one chunk per frame (frame f plays the samples from f x rate / fps, rounded
// down, to the next frame's); without it the movie is silent. "keyInterval" (default 30) is the
// distance between key frames.
//
// Errors read "<member>: <reason>"; the walk prefixes the file.

#include <cstdint>
#include <string>
#include <vector>

struct ContentKind;

struct MovieRecipe
{
    uint32_t width = 0, height = 0;
    uint32_t rateNumerator = 0, rateDenominator = 1;
    uint32_t frameCount = 0;
    bool bars = false, square = false, number = false;
    double toneHz = 0, toneGain = 0; // toneHz 0: silent
    uint32_t audioRate = 0, channels = 0;
    uint32_t keyInterval = 30;
};

// The recipe of a JSON text, or the error.
std::string ReadMovieRecipe(const std::string& text, MovieRecipe& recipe);
// Frame `frame`'s picture (BGRA, width x height x 4).
void DrawMovieFrame(const MovieRecipe& recipe, uint32_t frame, std::vector<uint8_t>& bgra);
// The sample frames that play during frame `frame`, interleaved (the same sample on every channel).
std::vector<int16_t> MovieFrameSamples(const MovieRecipe& recipe, uint32_t frame);
// The whole movie file.
std::string BuildMovieFile(const MovieRecipe& recipe);

ContentKind MovieSourceKind();
