// quellin-masterserver: the master server of the legacy networking, as a program of its own,
// with the relay proxy, the NAT facilitator and the NAT type tester beside it when asked for.
//
//     quellin-masterserver [--bind 127.0.0.1] [--port 23466|0] [--port-file FILE]
//                          [--proxy-port N] [--proxy-port-file FILE] [--proxy-password-file FILE]
//                          [--facilitator-port N] [--facilitator-port-file FILE]
//                          [--nat-tester-port N] [--nat-tester-port-file FILE]
//                          [--nat-tester-second-address ADDRESS]
//
// Port 0 lets the system pick a free one; each port is printed and, with its port file, written
// to that file once the service listens. SIGTERM or SIGINT ends it with exit status 0.
#include "Kits/NetworkingKit/Facilitator.h"
#include "Kits/NetworkingKit/MasterServer.h"
#include "Kits/NetworkingKit/NatTypeDetection.h"
#include "Kits/NetworkingKit/Proxy.h"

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

const char* const kUsage =
    "usage: quellin-masterserver [--bind ADDRESS] [--port N] [--port-file FILE] [--proxy-port N]\n"
    "                            [--proxy-port-file FILE] [--proxy-password-file FILE]\n"
    "                            [--facilitator-port N] [--facilitator-port-file FILE]\n"
    "                            [--nat-tester-port N] [--nat-tester-port-file FILE]\n"
    "                            [--nat-tester-second-address ADDRESS]";

bool ReadPort(const std::string& option, const std::string& value, long& port, std::string& error)
{
    char* end = nullptr;
    port = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || port < 0 || port > 65535)
    {
        error = "quellin-masterserver: " + option + " expects a port from 0 to 65535, not '" + value + "'";
        return false;
    }
    return true;
}

// Written whole under another name first, so a reader never sees half a number.
bool WritePortFile(const std::string& file, uint16_t port)
{
    if (file.empty())
        return true;
    const std::string partial = file + ".partial";
    {
        std::ofstream out(partial);
        out << port << "\n";
        if (!out)
        {
            std::fprintf(stderr, "quellin-masterserver: cannot write %s\n", file.c_str());
            return false;
        }
    }
    std::rename(partial.c_str(), file.c_str());
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    std::string bind = "127.0.0.1", portFile, proxyPortFile, proxyPasswordFile, facilitatorPortFile;
    std::string natTesterPortFile, natTesterSecondAddress;
    long port = netkit::MasterServer::kDefaultPort, proxyPort = -1, facilitatorPort = -1, natTesterPort = -1;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help")
        {
            std::printf("%s\n\n"
                        "Keeps the host lists of legacy-networking games over ENet until SIGTERM or SIGINT.\n"
                        "  --bind ADDRESS              the address every service listens on (default 127.0.0.1)\n"
                        "  --port N                    the master server's UDP port (default 23466; 0: one the\n"
                        "                              system picks)\n"
                        "  --port-file FILE            write the master server's port to FILE once listening\n"
                        "  --proxy-port N              also relay for servers and clients that cannot reach\n"
                        "                              each other (the usual port is 10746)\n"
                        "  --proxy-port-file FILE      write the proxy's port to FILE once listening\n"
                        "  --proxy-password-file FILE  the password the proxy asks for, the file's first line\n"
                        "  --facilitator-port N        also facilitate NAT punch-through (the usual port is 50005)\n"
                        "  --facilitator-port-file FILE  write the facilitator's port to FILE once listening\n"
                        "  --nat-tester-port N         also tell clients their NAT class (the connection\n"
                        "                              tester's usual port is 10737)\n"
                        "  --nat-tester-port-file FILE  write the NAT tester's port to FILE once listening\n"
                        "  --nat-tester-second-address ADDRESS  another address of this machine that the\n"
                        "                              tester's probe of a foreign address comes from (without\n"
                        "                              it a full-cone NAT reads as address-restricted)\n"
                        "Exit status: 0 stopped by a signal, 1 an address could not be bound or a file not\n"
                        "written or read, 2 a bad command line.\n",
                        kUsage);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        const bool takesValue = a == "--bind" || a == "--port" || a == "--port-file" || a == "--proxy-port" ||
                                a == "--proxy-port-file" || a == "--proxy-password-file" || a == "--facilitator-port" ||
                                a == "--facilitator-port-file" || a == "--nat-tester-port" ||
                                a == "--nat-tester-port-file" || a == "--nat-tester-second-address";
        if (!takesValue)
            return Fail(a.rfind("-", 0) == 0 ? "quellin-masterserver: unknown argument " + a : std::string(kUsage));
        if (i + 1 >= argc)
            return Fail("quellin-masterserver: " + a + " needs a value");
        const std::string value = argv[++i];
        std::string error;
        if (a == "--bind")
            bind = value;
        else if (a == "--port-file")
            portFile = value;
        else if (a == "--proxy-port-file")
            proxyPortFile = value;
        else if (a == "--proxy-password-file")
            proxyPasswordFile = value;
        else if (a == "--facilitator-port-file")
            facilitatorPortFile = value;
        else if (a == "--nat-tester-port-file")
            natTesterPortFile = value;
        else if (a == "--nat-tester-second-address")
            natTesterSecondAddress = value;
        else if (!ReadPort(a, value,
                           a == "--port"               ? port
                           : a == "--proxy-port"       ? proxyPort
                           : a == "--facilitator-port" ? facilitatorPort
                                                       : natTesterPort,
                           error))
            return Fail(error);
    }
    if ((!proxyPortFile.empty() || !proxyPasswordFile.empty()) && proxyPort < 0)
        return Fail("quellin-masterserver: the proxy's files need --proxy-port");
    if (!facilitatorPortFile.empty() && facilitatorPort < 0)
        return Fail("quellin-masterserver: --facilitator-port-file needs --facilitator-port");
    if ((!natTesterPortFile.empty() || !natTesterSecondAddress.empty()) && natTesterPort < 0)
        return Fail("quellin-masterserver: the NAT tester's options need --nat-tester-port");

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
    netkit::ProxyServer proxy;
    if (proxyPort >= 0)
    {
        netkit::ProxyOptions options;
        options.bindAddress = bind;
        options.port = static_cast<uint16_t>(proxyPort);
        if (!proxyPasswordFile.empty())
        {
            std::ifstream in(proxyPasswordFile);
            if (!in || !std::getline(in, options.password))
            {
                std::fprintf(stderr, "quellin-masterserver: cannot read %s\n", proxyPasswordFile.c_str());
                return 1;
            }
        }
        if (!proxy.Start(options))
        {
            std::fprintf(stderr, "quellin-masterserver: the proxy cannot listen on %s:%ld\n", bind.c_str(), proxyPort);
            return 1;
        }
    }
    netkit::NatFacilitator facilitator;
    if (facilitatorPort >= 0 && !facilitator.Start(bind, static_cast<uint16_t>(facilitatorPort)))
    {
        std::fprintf(stderr, "quellin-masterserver: the facilitator cannot listen on %s:%ld\n", bind.c_str(),
                     facilitatorPort);
        return 1;
    }
    netkit::NatTypeDetectionServer natTester;
    if (natTesterPort >= 0 && !natTester.Start(bind, static_cast<uint16_t>(natTesterPort), natTesterSecondAddress))
    {
        std::fprintf(stderr, "quellin-masterserver: the NAT tester cannot listen on %s:%ld\n", bind.c_str(),
                     natTesterPort);
        return 1;
    }
    if (!WritePortFile(portFile, server.Port()) || (proxy.IsRunning() && !WritePortFile(proxyPortFile, proxy.Port())) ||
        (facilitator.IsRunning() && !WritePortFile(facilitatorPortFile, facilitator.Port())) ||
        (natTester.IsRunning() && !WritePortFile(natTesterPortFile, natTester.GetAddress().port)))
        return 1;
    std::printf("listening on %s:%u\n", bind.c_str(), unsigned(server.Port()));
    if (proxy.IsRunning())
        std::printf("proxy on %s:%u\n", bind.c_str(), unsigned(proxy.Port()));
    if (facilitator.IsRunning())
        std::printf("facilitator on %s:%u\n", bind.c_str(), unsigned(facilitator.Port()));
    if (natTester.IsRunning())
        std::printf("NAT tester on %s:%u\n", bind.c_str(), unsigned(natTester.GetAddress().port));
    std::fflush(stdout);
    while (!s_Stop)
    {
        server.Update();
        if (proxy.IsRunning())
            proxy.Update();
        if (facilitator.IsRunning())
            facilitator.Update();
        if (natTester.IsRunning())
            natTester.Update();
        usleep(2000);
    }
    proxy.Stop();
    facilitator.Stop();
    natTester.Stop();
    server.Stop();
    return 0;
}
