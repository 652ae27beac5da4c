#pragma once
// The connection services beside the network manager: the connection tester (asks a tester
// service how this device can be reached, through a peer of its own), the ICMP ping worker's
// record and thread function, and the device's local IPv4 address.

#include "Kits/NetworkingKit/Peer.h"
#include "Kits/NetworkingKit/Plugins.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Networking/NetworkManager.h"

// One ping: the time in milliseconds (-1 until measured), the done flag and the address, under
// the record's mutex; references are counted atomically and the last release frees it.
class PingTime
{
public:
    explicit PingTime(const std::string& address) : m_Address(address) {}
    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    std::string GetIP() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Address;
    }
    int32_t GetTime() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Time;
    }
    bool IsDone() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Done;
    }
    void SetTime(int32_t time)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Time = time;
    }
    void SetDone(bool done)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Done = done;
    }

private:
    ~PingTime() = default;
    mutable std::mutex m_Mutex;
    std::atomic<int> m_References{1};
    int32_t m_Time = -1;
    bool m_Done = false;
    std::string m_Address;
};

// The worker's function: measures one echo round trip and releases the worker's reference.
void PingThreadMain(PingTime* ping);
// The Internet checksum (ones'-complement sum of 16-bit words, an odd last byte added as is).
uint16_t InternetChecksum(const uint8_t* data, size_t length);
// The 64-byte echo request (type 8 for IPv4 with its checksum, 128 for IPv6 with 0).
void BuildEchoRequest(uint8_t out[64], bool ipv6);

// The interfaces that are up with an IPv4 address, as text, skipping "127.0.0.1", at most 10.
// Tests replace the interface list.
struct InterfaceAddress
{
    std::string name;
    std::string address; // empty when the conversion failed
};
using InterfaceLister = bool (*)(std::vector<InterfaceAddress>& out);
void SetInterfaceLister(InterfaceLister lister);
std::vector<std::string> GetInternalIPv4Addresses();
// The address a route to the configured probe address leaves from (a UDP connect sends no
// packet); else the first interface address; else "0.0.0.0".
std::string GetLocalIP();
void SetLocalAddressProbe(const std::string& dottedAddress);

class ConnectionTester
{
public:
    ConnectionTester(NetworkManager& manager, const netkit::Address& tester);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    // Starts a test (mode 1 NAT class, else the public address test); false when its peer
    // cannot start.
    bool Start(int32_t testMode);
    int32_t Update();
    void RequestTest();
    // The tester reached the manager's own peer (message 17 from the tester's address).
    void ReachedByTester();
    int32_t Status() const { return m_Status; }
    int32_t TestMode() const { return m_TestMode; }
    void SetStartTime(time_t start) { m_StartTime = start; }

private:
    void Finish(int32_t status);

    NetworkManager& m_Manager;
    int32_t m_Status = -1;
    int32_t m_TestMode = 0;
    netkit::Peer* m_Peer = nullptr;
    netkit::NatTypeDetectionClient* m_NatType = nullptr;
    netkit::Address m_Tester;
    time_t m_StartTime = 0;
};

// The one worker thread that measures pings, one at a time.
struct NetworkManager::PingWorker
{
    std::thread thread;
    std::atomic<bool> running{false};
};
