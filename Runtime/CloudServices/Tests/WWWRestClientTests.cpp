// The REST client over the engine's web request: response evaluation, polling into the sinks,
// file targets.
#include "Runtime/CloudServices/RestClient.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/CloudServices/Tests/CloudTestSupport.h"
#include "Runtime/Core/Files/FileUtilities.h"

using namespace QuellinEngine::CloudWebService;
using namespace cloudtest;

namespace
{
TEST(EvaluateRestResponse, StatusAndHeadersFromTheHeaderText)
{
    struct Case
    {
        const char* name;
        std::string headers;
        const char* error;
        int32_t known;
        int32_t status;
        bool success;
    } cases[] = {
        {"interim then final", "HTTP/1.1 100 Continue\r\nHTTP/1.1 200 OK\r\nA: b\r\n", nullptr, 0, 200, true},
        {"no status line", "A: b\r\n", nullptr, 0, 200, true},
        {"no status line, the layer's status", "A: b\r\n", nullptr, 304, 304, false},
        {"204", "HTTP/1.1 204 No Content\r\n", nullptr, 0, 204, true},
        {"205", "HTTP/1.1 205 Reset\r\n", nullptr, 0, 205, false},
        {"304", "HTTP/1.1 304 Not Modified\r\n", nullptr, 0, 304, false},
        {"error digits", "", "503 Service Unavailable", 0, 503, false},
        {"error reason, the layer's status", "", "not found", 404, 404, false},
        {"transport failure", "", "Could not connect to the server.", 0, 0, false},
        {"a status line after a header is a header", "A: b\r\nHTTP/1.1 500 X\r\n", nullptr, 0, 200, true},
    };
    for (const Case& c : cases)
    {
        const std::string error = c.error != nullptr ? c.error : "";
        RestResponse response = EvaluateRestResponse(c.headers, c.error != nullptr ? &error : nullptr, c.known);
        EXPECT_EQ(response.status, c.status) << c.name;
        EXPECT_EQ(response.success, c.success) << c.name;
    }
}

TEST(EvaluateRestResponse, HeaderNamesAreUpperCasedAndNeedColonSpace)
{
    RestResponse response = EvaluateRestResponse(
        "HTTP/1.1 200 OK\r\netag: \"v1\"\r\nX-Bad:nospace\r\nx-dup: 1\r\nX-Dup: 2\r\n", nullptr, 0);
    EXPECT_EQ(response.headers, (WWWRestHeaderMap{{"ETAG", "\"v1\""}, {"X-DUP", "2"}}));
}

struct RecordingDownloadListener : IRestDownloaderListener
{
    void OnDownloadDone(RestDownloader& downloader) override
    {
        ++calls;
        failed = downloader.HasFailed();
    }
    int calls = 0;
    bool failed = false;
};

class WWWRestClientTest : public ::testing::Test
{
protected:
    bool Finish(WWWRestClient& client)
    {
        return PumpUntil([&] { client.Poll(); }, [&] { return !client.HasRequest(); });
    }
    ScratchFolder scratch;
    LoopbackHttpServer server;
};

TEST_F(WWWRestClientTest, APostCarriesBodyAndHeadersAndReportsOnce)
{
    RecordingDownloadListener listener;
    RestDownloader sink(&listener);
    WWWRestClient client;
    client.SetDownloader(&sink);
    client.SetURL(server.url("/echo"));
    const std::string body = "{\"a\":1}";
    client.SetPostData(body.data(), static_cast<uint32_t>(body.size()));
    client.SetRequestHeader("event_count", "3");
    client.SetRequestHeader("event_count", "4"); // replaces
    ASSERT_TRUE(client.Send());
    ASSERT_TRUE(Finish(client));
    client.Poll();
    EXPECT_EQ(listener.calls, 1);
    EXPECT_FALSE(listener.failed);
    EXPECT_EQ(client.GetResponseCode(), 200);
    const std::vector<LoopbackHttpServer::Request> requests = server.requests("/echo");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, body);
    EXPECT_EQ(requests[0].header("event_count"), "4");
    ASSERT_NE(client.GetRequestHeader("event_count"), nullptr);
    EXPECT_EQ(client.GetRequestHeader("EVENT_COUNT"), nullptr) << "request headers are exact";
    ASSERT_NE(client.GetResponseHeader("Content-Type"), nullptr) << "found through the upper-case retry";
}

TEST_F(WWWRestClientTest, StatusesOutsideSuccessFailAndKeepTheBodyOut)
{
    struct Case
    {
        const char* path;
        int32_t status;
        bool failed;
    } cases[] = {{"/ok", 200, false}, {"/missing", 404, true}, {"/broken", 500, true}, {"/notmodified", 304, true}};
    for (const Case& c : cases)
    {
        const std::string target = scratch.Path() + "/file";
        WriteText(target, "previous");
        RecordingDownloadListener listener;
        RestFileDownloader sink(&listener);
        ASSERT_TRUE(sink.SetFilePath(target));
        WWWRestClient client;
        client.SetDownloader(&sink);
        client.SetURL(server.url(c.path));
        ASSERT_TRUE(client.Start());
        ASSERT_TRUE(Finish(client)) << c.path;
        EXPECT_EQ(client.GetResponseCode(), c.status) << c.path;
        EXPECT_EQ(listener.failed, c.failed) << c.path;
        EXPECT_EQ(ReadText(target), c.failed ? "previous" : "hello") << c.path;
    }
}

TEST_F(WWWRestClientTest, AnEmptySuccessfulBodyTruncatesTheTarget)
{
    server.setRoute("/empty", 200, {}, "");
    const std::string target = scratch.Path() + "/sub/dir/file";
    RestFileDownloader sink(nullptr);
    ASSERT_TRUE(sink.SetFilePath(target)) << "parents and an empty file are made";
    WriteText(target, "previous");
    WWWRestClient client;
    client.SetDownloader(&sink);
    client.SetURL(server.url("/empty"));
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(Finish(client));
    EXPECT_TRUE(sink.IsDone());
    EXPECT_EQ(ReadText(target), "");
}

TEST_F(WWWRestClientTest, ABodyThatCannotBeWrittenWholeFailsWithItsReason)
{
    // /dev/full takes the bytes into the stream's buffer and refuses them when they reach the
    // disk: a short body fails at the close, a long one in the write itself.
    struct Case
    {
        const char* name;
        size_t bodySize;
        bool folderInTheWay; // the target becomes a folder once prepared: it cannot be opened
    } cases[] = {
        {"a full disk, a short body", 5, false},
        {"a full disk, a long body", 200000, false},
        {"a folder in the way", 5, true},
    };
    for (const Case& c : cases)
    {
        server.setRoute("/body", 200, {}, std::string(c.bodySize, 'x'));
        const std::string target = scratch.Path() + "/target";
        RecordingDownloadListener listener;
        RestFileDownloader sink(&listener);
        if (!c.folderInTheWay)
        {
            ASSERT_EQ(::symlink("/dev/full", target.c_str()), 0) << c.name;
        }
        ASSERT_TRUE(sink.SetFilePath(target)) << c.name;
        if (c.folderInTheWay)
        {
            ASSERT_EQ(::unlink(target.c_str()), 0) << c.name;
            ASSERT_EQ(::mkdir(target.c_str(), 0755), 0) << c.name;
        }
        WWWRestClient client;
        client.SetDownloader(&sink);
        client.SetURL(server.url("/body"));
        ASSERT_TRUE(client.Start()) << c.name;
        ASSERT_TRUE(Finish(client)) << c.name;
        EXPECT_EQ(client.GetResponseCode(), 200) << c.name;
        EXPECT_EQ(listener.calls, 1) << c.name;
        EXPECT_TRUE(listener.failed) << c.name;
        EXPECT_TRUE(sink.HasFailed()) << c.name;
        EXPECT_NE(sink.GetFailureReason().find(target), std::string::npos) << c.name << ": " << sink.GetFailureReason();
        struct stat info;
        if (c.folderInTheWay)
        {
            EXPECT_EQ(::rmdir(target.c_str()), 0) << c.name << ": the folder is left alone";
        }
        else
        {
            EXPECT_NE(::lstat(target.c_str(), &info), 0) << c.name << ": the cut-short file is removed";
            ::unlink(target.c_str());
        }
    }
    // A whole body leaves no reason.
    RecordingDownloadListener listener;
    RestFileDownloader sink(&listener);
    ASSERT_TRUE(sink.SetFilePath(scratch.Path() + "/whole"));
    WWWRestClient client;
    client.SetDownloader(&sink);
    client.SetURL(server.url("/ok"));
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(Finish(client));
    EXPECT_FALSE(listener.failed);
    EXPECT_EQ(sink.GetFailureReason(), "");
    EXPECT_EQ(ReadText(scratch.Path() + "/whole"), "hello");
}

TEST_F(WWWRestClientTest, StartingAgainReleasesTheFirstRequest)
{
    RecordingDownloadListener listener;
    RestDownloader sink(&listener);
    WWWRestClient client;
    client.SetDownloader(&sink);
    client.SetURL(server.url("/count"));
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(client.Start());
    ASSERT_TRUE(Finish(client));
    EXPECT_EQ(listener.calls, 1) << "only the second request reports";
}

TEST_F(WWWRestClientTest, ATargetBlockedByAFolderIsRefused)
{
    ::mkdir((scratch.Path() + "/folder").c_str(), 0755);
    RestFileDownloader sink(nullptr);
    EXPECT_FALSE(sink.SetFilePath(scratch.Path() + "/folder"));
    EXPECT_EQ(sink.OnData("x", 1), 0u);
}
} // namespace
