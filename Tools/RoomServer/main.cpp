// quellin-roomserver: the room server of online play, as a program of its own.
//
//     quellin-roomserver [--bind 127.0.0.1] [--port N] [--port-file FILE] [--app-id TEXT]
//
// Port 0 (the default) lets the system pick a free one; the port is printed and, with
// --port-file, written to FILE once the server listens. SIGTERM or SIGINT disconnects every
// peer and exits 0.
#include "Kits/Multiplayer/RoomServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
volatile std::sig_atomic_t s_Stop = 0;

void OnSignal(int)
{
    s_Stop = 1;
}

int Fail(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    return 2;
}

const char* const kUsage = "usage: quellin-roomserver [--bind ADDRESS] [--port N] [--port-file FILE] [--app-id TEXT]";
} // namespace

int main(int argc, char** argv)
{
    std::string bind = "127.0.0.1", portFile;
    mp::RoomServerSettings settings;
    long port = 0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help")
        {
            std::printf("%s\n\n"
                        "Serves the lobby and rooms of online play over ENet until SIGTERM or SIGINT.\n"
                        "  --bind ADDRESS    the address to listen on (default 127.0.0.1; the server has no\n"
                        "                    login, so listening elsewhere is warned about)\n"
                        "  --port N          the UDP port (default 0: one the system picks)\n"
                        "  --port-file FILE  write the port bound to FILE once listening\n"
                        "  --app-id TEXT     the application identifier clients must say (default Quellin)\n"
                        "Exit status: 0 stopped by a signal, 1 the address could not be bound, 2 a bad command line.\n",
                        kUsage);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        const bool takesValue = a == "--bind" || a == "--port" || a == "--port-file" || a == "--app-id";
        if (!takesValue)
            return Fail(a.rfind("-", 0) == 0 ? "quellin-roomserver: unknown argument " + a : std::string(kUsage));
        if (i + 1 >= argc)
            return Fail("quellin-roomserver: " + a + " needs a value");
        const std::string value = argv[++i];
        if (a == "--bind")
            bind = value;
        else if (a == "--port-file")
            portFile = value;
        else if (a == "--app-id")
        {
            if (value.empty() || value.size() > 128)
                return Fail("quellin-roomserver: --app-id expects 1 to 128 bytes, not '" + value + "'");
            settings.applicationId = value;
        }
        else
        {
            char* end = nullptr;
            port = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || port < 0 || port > 65535)
                return Fail("quellin-roomserver: --port expects a port from 0 to 65535, not '" + value + "'");
        }
    }

    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = OnSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    if (bind != "127.0.0.1" && bind != "localhost" && bind != "::1")
        std::fprintf(stderr, "quellin-roomserver: warning: listening on %s; the server has no login\n", bind.c_str());
    mp::RoomServer server(settings);
    server.SetLog([](const std::string& line) { std::fprintf(stderr, "quellin-roomserver: %s\n", line.c_str()); });
    std::string error;
    if (!server.Start(bind, static_cast<uint16_t>(port), &error))
    {
        std::fprintf(stderr, "quellin-roomserver: %s\n", error.c_str());
        return 1;
    }
    if (!portFile.empty())
    {
        // Written whole under another name first, so a reader never sees half a number.
        const std::string partial = portFile + ".partial";
        {
            std::ofstream out(partial);
            out << server.Port() << "\n";
            if (!out)
            {
                std::fprintf(stderr, "quellin-roomserver: cannot write %s\n", portFile.c_str());
                return 1;
            }
        }
        std::rename(partial.c_str(), portFile.c_str());
    }
    std::printf("listening on %s:%u\n", bind.c_str(), unsigned(server.Port()));
    std::fflush(stdout);
    while (!s_Stop)
        usleep(20000);
    server.Stop();
    return 0;
}
