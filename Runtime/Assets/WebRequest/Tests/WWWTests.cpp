#include "Runtime/Assets/WebRequest/WWW.h"

#include <gtest/gtest.h>

#include <thread>

#include "Kits/SystemShell/Seam/Fakes/ShellFake.h"
#include "Runtime/Assets/AssetBundles/AssetBundleManager.h"
#include "Runtime/Assets/AssetBundles/Tests/BundleTestSupport.h"
#include "Runtime/Assets/Caching/Caching.h"
#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/Assets/WebRequest/WebRequestModule.h"
#include "Runtime/Assets/WebRequest/WebRequestShellLink.h"
#include "Runtime/Core/Files/PlatformFolders.h"
#include "Tests/Support/LoopbackHttpServer.h"

namespace
{
std::string Text(WWW* www)
{
    std::vector<uint8_t> bytes = www->CopyData();
    return std::string(bytes.begin(), bytes.end());
}

WWW* Get(const std::string& url, const HeaderMap& headers = HeaderMap())
{
    return WWW::Create(url.c_str(), nullptr, -1, headers, false, Hash128(), 0);
}

WWW* Finished(WWW* www)
{
    www->BlockUntilDone();
    EXPECT_TRUE(www->IsDone());
    return www;
}

// Waits (without sleeping) until the download has some bytes.
void WaitForBytes(WWW* www)
{
    while (www->GetPartialSize() == 0)
        std::this_thread::yield();
}

class WWWTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ShellFakeRecorder().reset();
        SetWebRequestShellLink(QUELLIN_WEB_REQUEST_SHELL_LINK);
    }
    void TearDown() override { SetWebRequestShellLink(WebRequestShellLink()); }
    LoopbackHttpServer server;
};

TEST_F(WWWTest, ANewRequestHasItsStartState)
{
    WWW* www = Get(server.url("/ok"));
    EXPECT_EQ(www->GetThreadPriority(), 2);
    EXPECT_EQ(www->GetAudioClip(), nullptr);
    EXPECT_EQ(www->GetBundleStream(), nullptr);
    EXPECT_FALSE(www->GetError().has_value());
    EXPECT_EQ(www->GetType(), 1);
    EXPECT_FALSE(www->IsCached());
    EXPECT_EQ(www->GetUrl(), server.url("/ok"));
    www->Release();
}

TEST_F(WWWTest, ReleaseDeletesOnlyWithTheLastReference)
{
    WWW* www = Finished(Get(server.url("/ok")));
    www->Retain();
    EXPECT_EQ(www->GetRefCount(), 2);
    www->Release();
    EXPECT_EQ(ShellFakeRecorder().trace().find("ShellWWWDestroy"), std::string::npos);
    www->Release();
    EXPECT_NE(ShellFakeRecorder().trace().find("ShellWWWDestroy"), std::string::npos);
}

TEST_F(WWWTest, EngineVersionHeaderOnlyForLowerCaseHttpSchemes)
{
    struct Case
    {
        const char* url;
        bool header;
    };
    const Case cases[] = {{"http://a/b", true}, {"https://a/b", true}, {"HTTP://a/b", false},
                          {"Https://a", false}, {"file:///x", false},  {"htt", false},
                          {"", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        HeaderMap headers;
        SetHeader(headers, "X-Quellin-Version", "caller", true);
        AddEngineVersionHeader(headers, c.url);
        EXPECT_EQ(headers["x-quellin-version"], c.header ? "5.5.0p2" : "caller");
    }
    // And on the wire.
    WWW* www = Finished(Get(server.url("/echo")));
    EXPECT_NE(Text(www).find("X-Quellin-Version: 5.5.0p2\n"), std::string::npos) << Text(www);
    www->Release();
}

TEST_F(WWWTest, GetDeliversBodyHeadersAndProgress)
{
    WWW* www = Finished(Get(server.url("/ok")));
    EXPECT_EQ(Text(www), "hello");
    EXPECT_FALSE(www->GetError().has_value());
    EXPECT_NE(www->GetResponseHeaders().find("Content-Type: text/plain\r\n"), std::string::npos);
    EXPECT_EQ(static_cast<iPhoneWWW*>(www)->GetStatusCode(), 200);
    EXPECT_EQ(www->GetProgress(), 1.0f);
    EXPECT_EQ(www->GetUploadProgress(), 1.0f);
    EXPECT_EQ(www->GetETA(), 0.0);
    EXPECT_TRUE(www->IsDownloadHandlerDone());
    www->Release();
}

TEST_F(WWWTest, ErrorStatusesStillDeliverTheBody)
{
    WWW* www = Finished(Get(server.url("/missing")));
    EXPECT_EQ(www->GetError().value_or(""), "not found");
    EXPECT_EQ(Text(www), "no such page");
    www->Release();

    std::string refused = "http://127.0.0.1:1/ok";
    WWW* failed = Finished(Get(refused));
    EXPECT_EQ(failed->GetError().value_or(""), "Could not connect to the server.");
    EXPECT_EQ(Text(failed), "");
    failed->Release();
}

TEST_F(WWWTest, ARedirectBodyNeverReachesTheDownloadHandler)
{
    server.setRoute("/stuck", 302, {}, "redirect-body"); // no Location: reported as it is
    WWW* www = Finished(Get(server.url("/stuck")));
    EXPECT_EQ(static_cast<iPhoneWWW*>(www)->GetStatusCode(), 302);
    EXPECT_EQ(Text(www), "");
    www->Release();
    WWW* followed = Finished(Get(server.url("/found")));
    EXPECT_EQ(Text(followed), "hello");
    followed->Release();
}

TEST_F(WWWTest, ARedirectToALocalFileIsRefusedNamingIt)
{
    server.setRawRoute("/passwd", "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n");
    WWW* www = Finished(Get(server.url("/passwd")));
    EXPECT_EQ(www->GetError().value_or(""), "redirect to file:///etc/passwd refused: only http and https are followed");
    EXPECT_EQ(Text(www), "");
    www->Release();
}

// Lengths stay 64-bit from the wire to the download buffer, whose limit refuses what it cannot
// hold: an announced length at once, a body without one as it passes the limit.
TEST_F(WWWTest, ADownloadPastTheBufferLimitFailsNamingTheLimit)
{
    server.setRawRoute("/huge", "HTTP/1.1 200 OK\r\nContent-Length: 5000000000\r\n\r\nstart");
    WWW* huge = Finished(Get(server.url("/huge")));
    EXPECT_EQ(huge->GetError().value_or(""),
              "The download announced 5000000000 bytes, more than its limit of 1073741824 bytes");
    EXPECT_EQ(huge->GetExpectedLength(), 5000000000u);
    EXPECT_EQ(huge->GetSize(), 0u);
    huge->Release();

    server.setRawRoute("/unannounced", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(3 << 20, 'x'));
    server.setRawRoute("/small", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nno length");
    SetDefaultDownloadLimit(1 << 20);
    WWW* unannounced = Finished(Get(server.url("/unannounced")));
    WWW* small = Finished(Get(server.url("/small")));
    SetDefaultDownloadLimit(kDefaultDownloadLimit);
    const std::string error = unannounced->GetError().value_or("");
    EXPECT_EQ(error.rfind("The download brought ", 0), 0u) << error;
    EXPECT_NE(error.find(" bytes, more than its limit of 1048576 bytes"), std::string::npos) << error;
    EXPECT_LE(unannounced->GetSize(), 1u << 20);
    unannounced->Release();
    EXPECT_FALSE(small->GetError().has_value());
    EXPECT_EQ(Text(small), "no length");
    EXPECT_EQ(small->GetExpectedLength(), 0u);
    small->Release();
}

TEST_F(WWWTest, PostSendsTheBodyAndHeaders)
{
    HeaderMap headers;
    SetHeader(headers, "Content-Type", "application/x-www-form-urlencoded", true);
    const std::string body = "a=b&c=d";
    WWW* www = Finished(
        WWW::Create(server.url("/echo").c_str(), body.data(), int64_t(body.size()), headers, false, Hash128(), 0));
    std::string echo = Text(www);
    EXPECT_EQ(echo.rfind("POST\n", 0), 0u);
    EXPECT_NE(echo.find("Content-Type: application/x-www-form-urlencoded\n"), std::string::npos);
    EXPECT_EQ(echo.substr(echo.size() - 9), "\n\na=b&c=d");
    EXPECT_EQ(www->GetUploadProgress(), 1.0f);
    www->Release();
}

class FailingUpload : public UploadHandler
{
public:
    void Reset() override {}
    uint32_t Read(void*, size_t, size_t) override { return kUploadReadFailed; }
    uint64_t GetBytesRemaining() override { return 10; }
    const uint8_t* GetData() override { return nullptr; }
    uint64_t GetPosition() override { return 0; }
    float GetProgress() override { return 0; }
};

TEST_F(WWWTest, BuildingFailsWithSeventeenForAnUnreadableBodyOrAfterCancel)
{
    iPhoneWWW::NativeRequest native;
    FailingUpload* upload = new FailingUpload();
    EXPECT_EQ(iPhoneWWW::CreateNativeRequest(native, server.url("/echo").c_str(), -1, 1, nullptr, HeaderMap(), upload,
                                             nullptr, false),
              17);
    EXPECT_EQ(native.delegate, nullptr);
    upload->Release();

    iPhoneWWW::NativeRequest cancelled;
    cancelled.cancelled = true;
    EXPECT_EQ(iPhoneWWW::CreateNativeRequest(cancelled, server.url("/ok").c_str(), -1, 0, nullptr, HeaderMap(), nullptr,
                                             nullptr, false),
              17);
    EXPECT_EQ(server.requestCount("/echo") + server.requestCount("/ok"), 0);
}

TEST_F(WWWTest, WithoutATransportTheRequestFailsAtOnce)
{
    SetWebRequestShellLink(WebRequestShellLink());
    WWW* www = Get(server.url("/ok"));
    EXPECT_TRUE(www->IsDone());
    EXPECT_TRUE(www->GetError().has_value());
    EXPECT_EQ(static_cast<iPhoneWWW*>(www)->GetBuildResult(), 17);
    www->Release();
    EXPECT_EQ(server.requestCount("/ok"), 0);
}

TEST_F(WWWTest, ReleaseAsyncWithAbortCutsTheTransferShort)
{
    WWW* www = Get(server.url("/slow"));
    WaitForBytes(www);
    EXPECT_FALSE(www->IsDone());
    WWW::ReleaseAsync(www, true);
    std::string trace = ShellFakeRecorder().trace();
    EXPECT_NE(trace.find("ShellWWWCancel"), std::string::npos);
    EXPECT_NE(trace.find("ShellWWWDestroy"), std::string::npos);
}

TEST_F(WWWTest, ModuleCleanupCancelsRequestsInFlight)
{
    WebRequestModuleInitialize();
    CreateWebRequestJobQueue();
    WWW* www = Get(server.url("/slow"));
    WaitForBytes(www);
    EXPECT_EQ(GetInFlightRequestCount(), 1u);
    WebRequestModuleCleanup();
    EXPECT_TRUE(www->IsDone());
    www->Release();
    EXPECT_EQ(GetInFlightRequestCount(), 0u);
}

TEST_F(WWWTest, ReleaseAsyncRunsOnTheJobQueueWhenThereIsOne)
{
    WebRequestModuleInitialize();
    CreateWebRequestJobQueue();
    WWW* www = Get(server.url("/slow"));
    WaitForBytes(www);
    WWW::ReleaseAsync(www, true);
    WebRequestModuleCleanup(); // joins the queue: the job has run
    EXPECT_NE(ShellFakeRecorder().trace().find("ShellWWWDestroy"), std::string::npos);
}

// Streamed bundles need the asset machinery of the bundle tests.
class WWWBundleTest : public bundle_test::AssetBundleLoadTest
{
protected:
    void SetUp() override
    {
        AssetBundleLoadTest::SetUp();
        DestroyCachingManager();
        SetContainerFolder((folder / "container").string().c_str());
        SetWebRequestShellLink(QUELLIN_WEB_REQUEST_SHELL_LINK);
    }
    void TearDown() override
    {
        SetWebRequestShellLink(WebRequestShellLink());
        DestroyCachingManager();
        SetContainerFolder(nullptr);
        AssetBundleLoadTest::TearDown();
    }
    WWW* Download(const std::vector<uint8_t>& bytes, bool cached, uint32_t crc, Hash128 version = Hash128())
    {
        server.setRoute("/fleet.bundle", 200, {{"Content-Type", "application/octet-stream"}},
                        std::string(bytes.begin(), bytes.end()));
        WWW* www = WWW::Create(server.url("/fleet.bundle").c_str(), nullptr, -1, HeaderMap(), cached, version, crc);
        www->BlockUntilDone();
        WWWAssetBundleStream::IntegrateAll();
        GetPreloadManager().WaitForAllOperations();
        return www;
    }
    LoopbackHttpServer server;
};

TEST_F(WWWBundleTest, ABundleDownloadIsStreamedIntoTheLoadOperation)
{
    const std::vector<uint8_t> bytes = MakeBundle("CAB-fleet");
    WWW* www = Download(bytes, false, m_StreamCrc);
    ASSERT_NE(www->GetBundleStream(), nullptr);
    EXPECT_TRUE(www->IsDone());
    EXPECT_FALSE(www->GetError().has_value()) << www->GetError().value_or("");
    EXPECT_EQ(www->GetStreamedBundleProgress(), bytes.size());
    AssetBundleLoadFromStreamAsyncOperation* load = www->GetBundleStream()->GetOperation();
    AssetBundle* bundle = static_cast<AssetBundle*>(Object::IDToPointer(load->GetBundleInstanceID()));
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(GetAssetBundleManager().FindBundleByName("fleet"), bundle);
    www->Release();
    AssetBundle::Unload(bundle, true);
    tracked.clear();
}

TEST_F(WWWBundleTest, ACachedDownloadEndsUpInTheCache)
{
    const std::vector<uint8_t> bytes = MakeBundle("CAB-fleet");
    Hash128 version;
    version.u64[0] = 7;
    WWW* www = Download(bytes, true, m_StreamCrc, version);
    EXPECT_EQ(www->GetType(), 2);
    ASSERT_NE(www->GetBundleStream(), nullptr);
    EXPECT_TRUE(www->IsCached()) << www->GetError().value_or("");
    Cache& cache = *GetCachingManager().GetCaches();
    std::string name = GetCacheNameForURL(cache, server.url("/fleet.bundle").c_str(), version);
    EXPECT_TRUE(std::filesystem::exists(Caching::GetCacheFolderPath(cache, name.c_str(), false)));
    AssetBundle* bundle =
        static_cast<AssetBundle*>(Object::IDToPointer(www->GetBundleStream()->GetOperation()->GetBundleInstanceID()));
    www->Release();
    if (bundle != nullptr)
        AssetBundle::Unload(bundle, true);
    tracked.clear();
}

TEST_F(WWWBundleTest, ACrcMismatchBecomesTheRequestsErrorWithItsUrl)
{
    const std::vector<uint8_t> bytes = MakeBundle("CAB-fleet");
    WWW* www = Download(bytes, false, m_StreamCrc ^ 1u);
    ASSERT_NE(www->GetBundleStream(), nullptr);
    EXPECT_TRUE(www->IsDone());
    std::string error = www->GetError().value_or("");
    std::string suffix = " URL: " + server.url("/fleet.bundle");
    ASSERT_GT(error.size(), suffix.size());
    EXPECT_EQ(error.substr(error.size() - suffix.size()), suffix);
    EXPECT_EQ(error.substr(0, error.size() - suffix.size()),
              www->GetBundleStream()->GetOperation()->GetErrorText().c_str());
    www->Release();
    tracked.clear();
}

TEST_F(WWWBundleTest, TooShortAFirstBlockIsNotStreamed)
{
    server.setRoute("/short", 200, {}, "Quellin");
    WWW* www = Finished(Get(server.url("/short")));
    EXPECT_EQ(www->GetBundleStream(), nullptr);
    EXPECT_EQ(Text(www), "Quellin");
    www->Release();
}
} // namespace
