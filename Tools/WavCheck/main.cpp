// quellin-wavcheck: measures a WAV file and checks it against bounds (WavCheck.h).
#include "Tools/WavCheck/WavCheck.h"

int main(int argc, char** argv)
{
    return wavcheck::Main(argc, argv);
}
