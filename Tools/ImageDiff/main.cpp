// quellin-imagediff: compares two PNG images with the render scenes' tolerance.
//
//     quellin-imagediff capture.png reference.png [--diff diff.png]
//     quellin-imagediff --darker earlier.png later.png
//
// Exit 0 when they match, 1 when they do not (the report line says why), 2 on a usage error or a
// file that is missing, truncated or not a PNG (the message names the file). The report goes to
// the standard output, errors to the standard error. "--diff" writes the picture of the
// differences whether or not the images match. "--darker" instead asks whether the second image is
// darker than the first (its mean luminance lower by at least 1 of 255): exit 0 when it is, 1 when
// not, the report giving both means. "-h" or "--help" prints the usage and exits 0.
#include <cstdio>
#include <cstring>
#include <string>

#include "Tools/ImageDiff/ImageDiff.h"

namespace
{
const char kUsage[] = "usage: quellin-imagediff A.png B.png [--diff OUT.png]\n"
                      "       quellin-imagediff --darker A.png B.png\n"
                      "\n"
                      "Compares two PNG images with the render scenes' tolerance: a pixel fails past 3 of 255 in\n"
                      "a channel; the images match at equal sizes with at most 0.2% failing pixels and no channel\n"
                      "past 40. --diff writes the picture of the differences. Exit status: 0 a match, 1 a\n"
                      "mismatch, 2 a bad command line or a file that is missing, truncated or not a PNG.\n"
                      "--darker: exit 0 when B's mean luminance is at least 1 of 255 below A's, else 1.\n"
                      "See docs/testing.md.\n";
} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
    std::string paths[2];
    std::string diffPath;
    int count = 0;
    bool usable = true;
    bool darker = false;
    for (int i = 1; i < argc && usable; ++i)
    {
        if (std::strcmp(argv[i], "--darker") == 0)
        {
            usable = !darker;
            darker = true;
        }
        else if (std::strcmp(argv[i], "--diff") == 0)
        {
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
            {
                std::fprintf(stderr, "quellin-imagediff: --diff needs a value: the PNG file to write\n");
                return 2;
            }
            usable = diffPath.empty();
            if (usable)
                diffPath = argv[++i];
        }
        else if (count < 2 && argv[i][0] != '\0')
            paths[count++] = argv[i];
        else
            usable = false;
    }
    if (!usable || count != 2 || (darker && !diffPath.empty()))
    {
        std::fputs(kUsage, stderr);
        return 2;
    }
    DiffImage images[2];
    for (int i = 0; i < 2; ++i)
        if (std::string error = ReadDiffImage(paths[i], images[i]); !error.empty())
        {
            std::fprintf(stderr, "quellin-imagediff: %s\n", error.c_str());
            return 2;
        }
    if (darker)
    {
        const double before = MeanLuminance(images[0]), after = MeanLuminance(images[1]);
        const bool isDarker = after + kDarkerMinimum <= before;
        std::printf("%s: mean luminance %.2f, then %.2f\n", isDarker ? "darker" : "NOT DARKER", before, after);
        return isDarker ? 0 : 1;
    }
    const ImageComparison result = CompareImages(images[0], images[1]);
    std::printf("%s: %s\n", result.matches ? "match" : "MISMATCH",
                DescribeComparison(images[0], images[1], result).c_str());
    if (!diffPath.empty())
        if (std::string error = WriteDiffImage(diffPath, MakeDiffImage(images[0], images[1])); !error.empty())
        {
            std::fprintf(stderr, "quellin-imagediff: %s\n", error.c_str());
            return 2;
        }
    return result.matches ? 0 : 1;
}
