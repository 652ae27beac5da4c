#include "Kits/NetworkingKit/Types.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <thread>

namespace netkit
{
const Address kUnassignedAddress;
const PeerGuid kUnassignedGuid;

std::string Address::ToString(bool withPort) const
{
    char host[INET_ADDRSTRLEN] = {};
    in_addr raw;
    raw.s_addr = binaryAddress;
    inet_ntop(AF_INET, &raw, host, sizeof(host));
    std::string text = host;
    if (withPort)
        text += ":" + std::to_string(port);
    return text;
}

bool Address::SetBinaryAddress(const std::string& text)
{
    std::string host = text;
    const size_t colon = host.find(':');
    if (colon != std::string::npos)
        host.resize(colon);
    if (host == "localhost")
        host = "127.0.0.1";
    in_addr raw;
    if (inet_pton(AF_INET, host.c_str(), &raw) != 1)
        return false;
    binaryAddress = raw.s_addr;
    return true;
}

uint32_t InvertedAddressWord(const Address& address)
{
    return ~ntohl(address.binaryAddress);
}

Address AddressFromInvertedWord(uint32_t word, uint16_t port)
{
    Address address;
    address.binaryAddress = htonl(~word);
    address.port = port;
    return address;
}

std::string PeerGuid::ToString() const
{
    char text[32];
    std::snprintf(text, sizeof(text), "%" PRIu64, g);
    return text;
}

uint64_t TimeMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Sleep(unsigned milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string DomainNameToIP(const std::string& host)
{
    Address parsed;
    if (parsed.SetBinaryAddress(host))
        return parsed.ToString(false);
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr)
        return std::string();
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr, text, sizeof(text));
    freeaddrinfo(result);
    return text;
}
bool EqualInConstantTime(const std::string& a, const std::string& b)
{
    // Compares the whole of the longer text whatever differs, so the time says nothing about
    // where the first difference lies.
    const size_t n = std::max(a.size(), b.size());
    unsigned diff = static_cast<unsigned>(a.size() ^ b.size());
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned ca = i < a.size() ? static_cast<uint8_t>(a[i]) : 0u;
        const unsigned cb = i < b.size() ? static_cast<uint8_t>(b[i]) : 0u;
        diff |= ca ^ cb;
    }
    return diff == 0;
}

} // namespace netkit
