#include <gtest/gtest.h>

#include <thread>

#include "Runtime/Assets/WebRequest/HeaderMap.h"
#include "Runtime/Assets/WebRequest/WebRequestHandlers.h"
#include "Runtime/Assets/WebRequest/WebRequestModule.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"

namespace
{
TEST(DownloadHandlerBufferTest, ProgressFollowsAnnouncedLengthAndCompletion)
{
    DownloadHandlerBuffer* buffer = new DownloadHandlerBuffer();
    EXPECT_EQ(buffer->GetProgress(), 0.0f); // nothing announced, nothing received
    buffer->ReceiveContentLength(1000);
    std::vector<uint8_t> bytes(250, 7);
    EXPECT_EQ(buffer->ReceiveData(bytes.data(), bytes.size()), 250u);
    EXPECT_FLOAT_EQ(buffer->GetProgress(), 0.25f);
    EXPECT_EQ(buffer->GetExpectedLength(), 1000u);
    EXPECT_EQ(buffer->GetDataLength(), 250u);
    EXPECT_EQ(buffer->GetTotalBytes(), 250u);
    EXPECT_FALSE(buffer->IsDone());
    buffer->CompleteContent();
    EXPECT_EQ(buffer->GetProgress(), 1.0f);
    EXPECT_TRUE(buffer->IsDone());
    buffer->Release();
}

TEST(DownloadHandlerBufferTest, HostileAnnouncedLengthReservesOnlyAHeadStart)
{
    DownloadHandlerBuffer* buffer = new DownloadHandlerBuffer();
    const uint64_t eightGiB = 8ull << 30;
    buffer->SetMaxBytes(16ull << 30);
    buffer->ReceiveContentLength(eightGiB);
    // Kept for the expected length and the progress, not allocated.
    EXPECT_EQ(buffer->GetExpectedLength(), eightGiB);
    EXPECT_EQ(buffer->GetProgress(), 0.0f);
    std::vector<uint8_t> bytes(100, 1);
    buffer->ReceiveData(bytes.data(), bytes.size());
    EXPECT_EQ(buffer->GetDataLength(), 100u);
    EXPECT_EQ(buffer->WithData([](const uint8_t*, size_t size) { return size; }), 100u);
    buffer->Release();
}

TEST(DownloadHandlerBufferTest, MoreBytesThanAnnouncedGrowTheExpectedLength)
{
    DownloadHandlerBuffer* buffer = new DownloadHandlerBuffer();
    buffer->ReceiveContentLength(10);
    std::vector<uint8_t> bytes(25, 1);
    buffer->ReceiveData(bytes.data(), bytes.size());
    EXPECT_GE(buffer->GetExpectedLength(), 25u);
    EXPECT_LE(buffer->GetProgress(), 1.0f);
    buffer->Release();
}

TEST(DownloadHandlerBufferTest, WithoutAnAnnouncedLengthTheExpectedLengthIsUnknown)
{
    DownloadHandlerBuffer* buffer = new DownloadHandlerBuffer();
    std::vector<uint8_t> bytes(3000, 1);
    for (int i = 0; i < 10; ++i)
        buffer->ReceiveData(bytes.data(), bytes.size());
    EXPECT_EQ(buffer->GetDataLength(), 30000u);
    EXPECT_EQ(buffer->GetExpectedLength(), 0u);
    EXPECT_EQ(buffer->GetProgress(), 0.0f);
    EXPECT_EQ(buffer->GetFailure(), "");
    buffer->CompleteContent();
    EXPECT_EQ(buffer->GetProgress(), 1.0f);
    buffer->Release();
}

// Past its limit a buffer takes nothing more and says which limit: an announced length is
// refused before anything is reserved, arriving bytes before they are stored.
TEST(DownloadHandlerBufferTest, ADownloadPastTheLimitFailsNamingIt)
{
    EXPECT_EQ(DownloadHandlerBuffer().GetMaxBytes(), kDefaultDownloadLimit);
    struct Case
    {
        uint64_t announced;
        size_t sent;
        size_t kept;
        const char* failure;
    };
    const Case cases[] = {
        {0, 1000, 1000, ""},
        {1000, 1000, 1000, ""},
        {1001, 0, 0, "The download announced 1001 bytes, more than its limit of 1000 bytes"},
        {5000000000ull, 10, 0, "The download announced 5000000000 bytes, more than its limit of 1000 bytes"},
        {0, 1500, 1000, "The download brought 1250 bytes, more than its limit of 1000 bytes"},
        {500, 1500, 1000, "The download brought 1250 bytes, more than its limit of 1000 bytes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.announced);
        DownloadHandlerBuffer* buffer = new DownloadHandlerBuffer();
        buffer->SetMaxBytes(1000);
        if (c.announced != 0)
            buffer->ReceiveContentLength(c.announced);
        std::vector<uint8_t> bytes(250, 1);
        for (size_t sent = 0; sent < c.sent; sent += bytes.size())
            buffer->ReceiveData(bytes.data(), bytes.size());
        EXPECT_EQ(buffer->GetDataLength(), c.kept);
        EXPECT_EQ(buffer->GetFailure(), c.failure);
        buffer->Release();
    }
}

TEST(UploadHandlerRawTest, ReadsInPiecesWithProgressAndResets)
{
    const char body[] = "0123456789";
    UploadHandlerRaw* upload = new UploadHandlerRaw(body, 10);
    struct Step
    {
        uint32_t read;
        float progress;
    };
    const Step steps[] = {{4, 0.4f}, {4, 0.8f}, {2, 1.0f}, {0, 1.0f}};
    char out[4];
    std::string all;
    for (const Step& step : steps)
    {
        uint32_t got = upload->Read(out, 1, 4);
        EXPECT_EQ(got, step.read);
        EXPECT_FLOAT_EQ(upload->GetProgress(), step.progress);
        all.append(out, got);
    }
    EXPECT_EQ(all, "0123456789");
    EXPECT_EQ(upload->GetBytesRemaining(), 0u);
    upload->Reset();
    EXPECT_EQ(upload->GetPosition(), 0u);
    EXPECT_EQ(upload->Read(out, 2, 2), 4u);
    EXPECT_EQ(std::string(out, 4), "0123");
    upload->Release();

    UploadHandlerRaw* empty = new UploadHandlerRaw(nullptr, 0);
    EXPECT_EQ(empty->Read(out, 1, 4), 4294967295u);
    EXPECT_EQ(empty->GetProgress(), 1.0f);
    EXPECT_EQ(empty->GetData(), nullptr);
    empty->Release();
}

TEST(StatusHelperTest, StatusClasses)
{
    struct Case
    {
        int64_t code;
        bool final, error, redirect;
    };
    const Case cases[] = {
        {101, false, false, false}, {200, true, false, false}, {302, false, false, true}, {304, true, false, false},
        {306, true, false, false},  {307, false, false, true}, {404, true, true, false},  {500, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        StatusHelper status;
        EXPECT_EQ(status.SetStatusCode(c.code), 0);
        EXPECT_EQ(status.GetStatusCode(), c.code);
        EXPECT_EQ(status.IsFinalResponse(), c.final);
        EXPECT_EQ(status.IsError(), c.error);
        EXPECT_EQ(status.IsRedirect(), c.redirect);
    }
}

TEST(HeaderMapTest, ParsingJoinsRepeatsAndSkipsStatusLines)
{
    struct Case
    {
        const char* text;
        const char* formatted;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nset-cookie: b=2\r\n", "Set-Cookie: a=1,b=2\r\n"},
        {"X-Empty:\r\n", "X-Empty: \r\n"},
        {"X-Empty: old\r\nX-Empty:\r\n", "X-Empty: \r\n"},
        {"A:   spaced value  \r\n", "A: spaced value  \r\n"},
        {"b: 2\r\nA: 1\r\n", "A: 1\r\nb: 2\r\n"},
        {"no colon here\r\nName: v\n", "Name: v\r\n"},
        {"   \r\n \t ", ""},
        {"", ""},
        {"Trailing: end", "Trailing: end\r\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        HeaderMap headers;
        ParseHeaders(headers, c.text);
        EXPECT_EQ(FormatHeaders(headers), c.formatted);
    }
}

TEST(HeaderMapTest, NamesCompareWithoutCaseAndKeepFirstSpelling)
{
    HeaderMap headers;
    SetHeader(headers, "Content-Type", "text/plain", false);
    SetHeader(headers, "content-type", "text/html", true);
    SetHeader(headers, "Content", "x", false);
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers.begin()->first, "Content"); // a prefix sorts first
    EXPECT_EQ(headers.find("CONTENT-TYPE")->first, "Content-Type");
    EXPECT_EQ(headers.find("CONTENT-TYPE")->second, "text/html");
    SetHeader(headers, "CONTENT", "y", false);
    EXPECT_EQ(headers["Content"], "x,y");
}

TEST(HeaderMapTest, ManyHeadersParse)
{
    std::string text = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 10000; ++i)
        text += "X-H" + std::to_string(i) + ": v\r\n";
    HeaderMap headers;
    ParseHeaders(headers, text);
    EXPECT_EQ(headers.size(), 10000u);
}

TEST(DownloadHandlerStreamTest, DeliveryHandsChunksAndStopsWhenTheReceiverRefuses)
{
    std::vector<std::string> chunks;
    uint32_t announced = 0;
    DownloadHandlerStream* handler = new DownloadHandlerStream(
        16,
        [&](const uint8_t* bytes, size_t length) {
            chunks.emplace_back(reinterpret_cast<const char*>(bytes), length);
            return chunks.size() < 2;
        },
        [&](uint32_t length) {
            announced = length;
            return true;
        },
        4);
    handler->ReceiveContentLength(12);
    handler->ReceiveData("abcdefghij", 10);
    EXPECT_TRUE(handler->Deliver()); // the second chunk was refused: it leaves
    EXPECT_EQ(announced, 12u);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0], "abcd");
    EXPECT_EQ(chunks[1], "efgh");
    EXPECT_TRUE(handler->IsAborted());
    EXPECT_TRUE(handler->Deliver());
    // The writer is not left waiting for room once aborted.
    EXPECT_EQ(handler->ReceiveData("klmnopqrstuvwxyz0123", 20), 0u);
    handler->Release();
}

TEST(DownloadHandlerStreamTest, AWriterWaitingForRoomGoesOnAfterDeliveryAndCompletionIsLast)
{
    std::string received;
    DownloadHandlerStream* handler = new DownloadHandlerStream(
        8,
        [&](const uint8_t* bytes, size_t length) {
            received.append(reinterpret_cast<const char*>(bytes), length);
            return true;
        },
        nullptr);
    std::atomic<bool> written{false};
    std::thread writer([&] {
        handler->ReceiveData("0123456789abcdefghij", 20); // more than the ring holds
        handler->CompleteContent();
        written = true;
    });
    bool left = false;
    while (!left)
        left = handler->Deliver();
    writer.join();
    EXPECT_TRUE(written.load());
    EXPECT_EQ(received, "0123456789abcdefghij");
    handler->Release();
}

TEST(WebRequestModuleTest, InitialiseOnceCleanupCancelsInFlightAndJoinsTheQueue)
{
    // The engine's start-up may have initialised it already: begin from clean.
    const bool wasInitialized = IsWebRequestModuleInitialized();
    WebRequestModuleCleanup();
    ClearPlayerLoopCallbacks();
    WebRequestModuleInitialize();
    EXPECT_TRUE(IsWebRequestModuleInitialized());
    EXPECT_EQ(PlayerLoopCallbacks[kPlayerLoopWebRequestSlot], &UpdateWebRequests);
    WebRequestModuleInitialize(); // does nothing the second time
    GetGlobalCallbacks().didInitializeGraphics.Invoke();
    ASSERT_NE(GetWebRequestJobQueue(), nullptr);

    static int s_Cancelled = 0;
    s_Cancelled = 0;
    int request = 0;
    AddInFlightRequest(&request, [](void*) { ++s_Cancelled; });
    DownloadHandlerStream* handler = new DownloadHandlerStream(8, nullptr, nullptr);
    AddToDeliveryList(handler);
    EXPECT_EQ(handler->GetRefCount(), 2);
    UpdateWebRequests(); // no receiver: stays in the list
    EXPECT_EQ(GetDeliveryListSize(), 1u);

    WebRequestModuleCleanup();
    EXPECT_EQ(s_Cancelled, 1);
    EXPECT_EQ(GetWebRequestJobQueue(), nullptr);
    EXPECT_FALSE(IsWebRequestModuleInitialized());
    EXPECT_EQ(PlayerLoopCallbacks[kPlayerLoopWebRequestSlot], nullptr);
    EXPECT_EQ(GetDeliveryListSize(), 0u);
    EXPECT_EQ(handler->GetRefCount(), 1);
    handler->Release();
    RemoveInFlightRequest(&request);
    // Graphics starting later no longer makes a queue.
    GetGlobalCallbacks().didInitializeGraphics.Invoke();
    EXPECT_EQ(GetWebRequestJobQueue(), nullptr);
    if (wasInitialized)
        WebRequestModuleInitialize();
}
} // namespace
