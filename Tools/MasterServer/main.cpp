// quellin-masterserver: the master server of the legacy networking, as a program of its own.
//
//     quellin-masterserver [--bind 127.0.0.1] [--port 23466|0] [--port-file FILE]
//
// Port 0 lets the system pick a free one; the port is printed and, with --port-file, written
// to FILE once the server listens. SIGTERM or SIGINT ends it with exit status 0.
#include "Kits/NetworkingKit/MasterServer.h"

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

const char* const kUsage = "usage: quellin-masterserver [--bind ADDRESS] [--port N] [--port-file FILE]";
} // namespace

int main(int argc, char** argv)
{
    std::string bind = "127.0.0.1", portFile;
    long port = netkit::MasterServer::kDefaultPort;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help")
        {
            std::printf("%s\n\n"
                        "Keeps the host lists of legacy-networking games over ENet until SIGTERM or SIGINT.\n"
                        "  --bind ADDRESS    the address to listen on (default 127.0.0.1)\n"
                        "  --port N          the UDP port (default 23466; 0: one the system picks)\n"
                        "  --port-file FILE  write the port bound to FILE once listening\n"
                        "Exit status: 0 stopped by a signal, 1 the address could not be bound, 2 a bad command line.\n",
                        kUsage);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        const bool takesValue = a == "--bind" || a == "--port" || a == "--port-file";
        if (!takesValue)
            return Fail(a.rfind("-", 0) == 0 ? "quellin-masterserver: unknown argument " + a : std::string(kUsage));
        if (i + 1 >= argc)
            return Fail("quellin-masterserver: " + a + " needs a value");
        const std::string value = argv[++i];
        if (a == "--bind")
            bind = value;
        else if (a == "--port-file")
            portFile = value;
        else
        {
            char* end = nullptr;
            port = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || port < 0 || port > 65535)
                return Fail("quellin-masterserver: --port expects a port from 0 to 65535, not '" + value + "'");
        }
    }

    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = OnSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    netkit::MasterServer server;
    server.SetLog([](const std::string& line) { std::fprintf(stderr, "quellin-masterserver: %s\n", line.c_str()); });
    std::string error;
    if (!server.Start(bind, static_cast<uint16_t>(port), 256, &error))
    {
        std::fprintf(stderr, "quellin-masterserver: %s\n", error.c_str());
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
                std::fprintf(stderr, "quellin-masterserver: cannot write %s\n", portFile.c_str());
                return 1;
            }
        }
        std::rename(partial.c_str(), portFile.c_str());
    }
    std::printf("listening on %s:%u\n", bind.c_str(), unsigned(server.Port()));
    std::fflush(stdout);
    while (!s_Stop)
    {
        server.Update();
        usleep(5000);
    }
    server.Stop();
    return 0;
}
