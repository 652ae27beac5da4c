// The service handler and the manager: folders, initialisation flags, downloads with entity
// tags, file saves and reads, the update list and reference counts.
#include "Runtime/CloudServices/CloudServiceHandler.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/CloudServices/CloudWebServicesManager.h"
#include "Runtime/CloudServices/Tests/CloudTestSupport.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Files/FileUtilities.h"

using namespace QuellinEngine::CloudWebService;
using namespace cloudtest;

namespace
{
struct RecordingHandlerListener : ICloudServiceHandlerListener
{
    struct Download
    {
        std::string name;
        std::string tag;
        bool changed;
        int32_t status;
        std::string failure;
    };
    void OnFileDownloaded(const std::string& name, const std::string& tag, bool changed, int32_t status,
                          const std::string& failure) override
    {
        downloads.push_back({name, tag, changed, status, failure});
    }
    void OnFileRead(const std::string& name, const std::string& content, bool success) override
    {
        char thread[32] = {};
        pthread_getname_np(pthread_self(), thread, sizeof(thread));
        std::lock_guard<std::mutex> guard(lock);
        reads.push_back(name + "=" + content + (success ? " ok" : " failed"));
        readThread = thread;
    }
    std::vector<Download> downloads;
    std::mutex lock;
    std::vector<std::string> reads;
    std::string readThread;
};

class CloudServiceHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scratch.UseAsRoot();
        manager = static_cast<CloudWebServicesManager*>(
            Object::Produce(TypeOf<CloudWebServicesManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        if (manager != nullptr)
            Object::Destroy(manager);
    }
    CloudServiceHandler* Analytics()
    {
        CloudServiceHandler* handler = manager->GetOrCreateHandler(kCloudServiceAnalytics);
        handler->SetListener(&listener);
        return handler;
    }

    ScratchFolder scratch;
    CloudWebServicesManager* manager = nullptr;
    RecordingHandlerListener listener;
};

TEST_F(CloudServiceHandlerTest, OneHandlerPerServiceTypeAndNoneForTheOthers)
{
    CloudServiceHandler* first = manager->GetOrCreateHandler(kCloudServiceAnalytics);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager->GetOrCreateHandler(kCloudServiceAnalytics), first);
    EXPECT_EQ(first->GetTypeName(), "Analytics");
    EXPECT_EQ(manager->GetOrCreateHandler(kCloudServiceUnknown), nullptr);
    EXPECT_EQ(manager->GetOrCreateHandler(kCloudServiceTypeCount), nullptr);
    EXPECT_EQ(manager->GetHandlerCount(), 1u);
    EXPECT_EQ(PlayerLoopCallbacks[kPlayerLoopCloudServicesSlot], &CloudWebServicesManager::UpdateSlot);
}

TEST_F(CloudServiceHandlerTest, FoldersAndInitialisationFlags)
{
    CloudServiceHandler* handler = Analytics();
    const std::string service = scratch.Path() + "/Quellin/proj/Analytics";
    ASSERT_TRUE(handler->Initialize("proj", 0));
    EXPECT_EQ(handler->GetServiceFolder(), service);
    EXPECT_EQ(handler->GetArchiveFolder(), service + "/ArchivedEvents");
    EXPECT_TRUE(DirectoryExists(service + "/ArchivedEvents"));
    EXPECT_FALSE(handler->Initialize("other", 0)) << "a second Initialize changes nothing";
    EXPECT_EQ(handler->GetProjectId(), "proj");

    ::mkdir((service + "/ArchivedEvents/1.00000000").c_str(), 0755);
    WriteText(service + "/config", "{}");
    ASSERT_TRUE(handler->Shutdown());
    ASSERT_TRUE(handler->Initialize("proj", 1));
    EXPECT_TRUE(Folders(service + "/ArchivedEvents").empty()) << "flag 1 clears the archive";
    EXPECT_TRUE(FileExists(service + "/config"));
    ::mkdir((service + "/ArchivedEvents/1.00000000").c_str(), 0755);
    ASSERT_TRUE(handler->Shutdown());
    ASSERT_TRUE(handler->Initialize("proj", 3));
    EXPECT_FALSE(FileExists(service + "/config")) << "flag 2 clears the service folder";
    EXPECT_TRUE(DirectoryExists(service + "/ArchivedEvents"));
    EXPECT_TRUE(Folders(service + "/ArchivedEvents").empty());
}

std::string EmptyFolder()
{
    return std::string();
}
std::string s_CacheRoot;
std::string CacheFolder()
{
    return s_CacheRoot;
}

TEST_F(CloudServiceHandlerTest, WithoutAPersistentFolderTheCacheFolderHoldsTheService)
{
    s_CacheRoot = scratch.Path() + "/cache";
    SetCloudServiceFolderFunctions(&EmptyFolder, &CacheFolder);
    CloudServiceHandler* handler = Analytics();
    ASSERT_TRUE(handler->Initialize("proj", 0));
    EXPECT_EQ(handler->GetServiceFolder(), s_CacheRoot + "/Quellin/proj/Analytics");
    EXPECT_TRUE(DirectoryExists(handler->GetArchiveFolder()));
    ASSERT_TRUE(handler->Shutdown());
    SetCloudServiceFolderFunctions(&EmptyFolder, &EmptyFolder);
    EXPECT_FALSE(handler->Initialize("proj", 0)) << "no folder at all: nothing to archive into";
}

TEST_F(CloudServiceHandlerTest, NamesFromOutsideStayInsideTheServiceFolder)
{
    CloudServiceHandler* handler = Analytics();
    EXPECT_FALSE(handler->Initialize("../escape", 0));
    ASSERT_TRUE(handler->Initialize("proj", 0));
    struct Case
    {
        const char* name;
        bool safe;
    } cases[] = {{"config", true},    {"sub/config", true}, {"", false},     {"/etc/passwd", false},
                 {"../x", false},     {"a/../../x", false}, {"a//b", false}, {"./a", false},
                 {"a\\..\\b", false}, {"..", false},        {"a/", false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsSafeRelativeFileName(c.name), c.safe) << c.name;
        EXPECT_EQ(handler->SaveFile(c.name, "x", 1), c.safe) << c.name;
        std::string content;
        EXPECT_EQ(handler->ReadFile(c.name, content), c.safe) << c.name;
    }
    EXPECT_FALSE(FileExists(scratch.Path() + "/Quellin/proj/x"));
    EXPECT_FALSE(handler->DownloadFile("../x", "http://127.0.0.1:1/"));
}

TEST_F(CloudServiceHandlerTest, SavedFilesReadBackWholeAndAsynchronously)
{
    CloudServiceHandler* handler = Analytics();
    EXPECT_FALSE(handler->SaveFile("config", "x", 1)) << "nothing before Initialize";
    ASSERT_TRUE(handler->Initialize("proj", 0));
    ASSERT_TRUE(handler->SaveFile("config", "long content", 12));
    ASSERT_TRUE(handler->SaveFile("config", "short", 5));
    std::string content;
    ASSERT_TRUE(handler->ReadFile("config", content));
    EXPECT_EQ(content, "short") << "a save truncates";
    ASSERT_TRUE(handler->SaveFile("empty", "", 0));
    EXPECT_FALSE(handler->ReadFile("empty", content));
    EXPECT_FALSE(handler->ReadFile("missing", content));

    ASSERT_TRUE(handler->ReadFileAsync("config"));
    ASSERT_TRUE(handler->ReadFileAsync("missing"));
    DrainScheduler(handler->GetScheduler());
    std::lock_guard<std::mutex> guard(listener.lock);
    EXPECT_EQ(listener.reads, (std::vector<std::string>{"config=short ok", "missing= failed"}));
    EXPECT_EQ(listener.readThread, "Worker Thread");
}

TEST_F(CloudServiceHandlerTest, DownloadsRunOneAfterTheOtherWithEntityTags)
{
    LoopbackHttpServer server;
    server.setRoute("/tagged", 200, {{"ETag", "\"v2\""}}, "fresh");
    server.setRoute("/plain", 200, {}, "plain");
    CloudServiceHandler* handler = Analytics();
    ASSERT_TRUE(handler->Initialize("proj", 0));
    handler->SaveFile("same", "kept", 4);
    const WWWRestHeaderMap matching = {{"If-None-Match", "\"v2\""}};
    const WWWRestHeaderMap stale = {{"If-None-Match", "\"v1\""}};
    ASSERT_TRUE(handler->DownloadFile("same", server.url("/tagged"), &matching));
    ASSERT_TRUE(handler->DownloadFile("changed", server.url("/tagged"), &stale));
    ASSERT_TRUE(handler->DownloadFile("untagged", server.url("/plain")));
    ASSERT_TRUE(handler->DownloadFile("gone", server.url("/missing")));
    EXPECT_EQ(handler->GetDownloadCount(), 4u);
    ASSERT_TRUE(PumpUntil([&] { manager->Update(); }, [&] { return listener.downloads.size() == 4; }));
    const std::vector<LoopbackHttpServer::Request> tagged = server.requests("/tagged");
    ASSERT_EQ(tagged.size(), 2u);
    EXPECT_EQ(tagged[0].header("If-None-Match"), "\"v2\"");
    const auto& d = listener.downloads;
    EXPECT_EQ(d[0].name, "same");
    EXPECT_EQ(d[0].tag, "\"v2\"");
    EXPECT_FALSE(d[0].changed) << "equal tags";
    EXPECT_EQ(d[1].name, "changed");
    EXPECT_TRUE(d[1].changed);
    EXPECT_EQ(d[2].name, "untagged");
    EXPECT_EQ(d[2].tag, "");
    EXPECT_TRUE(d[2].changed) << "no tag: changed";
    EXPECT_EQ(d[3].name, "gone");
    EXPECT_EQ(d[3].status, 404);
    for (const auto& download : d)
        EXPECT_EQ(download.failure, "") << download.name << ": the server's answer says it all";
    std::string content;
    ASSERT_TRUE(handler->ReadFile("untagged", content));
    EXPECT_EQ(content, "plain");
    EXPECT_FALSE(handler->ReadFile("gone", content)) << "a failed download leaves the empty target";
}

TEST_F(CloudServiceHandlerTest, ADownloadThatCannotBeWrittenIsReportedAsAFailureWithItsReason)
{
    LoopbackHttpServer server;
    server.setRoute("/tagged", 200, {{"ETag", "\"v3\""}}, "fresh");
    CloudServiceHandler* handler = Analytics();
    ASSERT_TRUE(handler->Initialize("proj", 0));
    const std::string target = handler->GetServiceFolder() + "/full";
    ASSERT_EQ(::symlink("/dev/full", target.c_str()), 0); // a disk with no room left
    ASSERT_TRUE(handler->DownloadFile("full", server.url("/tagged")));
    ASSERT_TRUE(PumpUntil([&] { manager->Update(); }, [&] { return listener.downloads.size() == 1; }));
    const auto& download = listener.downloads[0];
    EXPECT_EQ(download.status, 200);
    EXPECT_NE(download.failure.find(target), std::string::npos) << download.failure;
    std::string content;
    EXPECT_FALSE(handler->ReadFile("full", content)) << "no cut-short file is left to read";
}

TEST_F(CloudServiceHandlerTest, ASaveThatCannotBeWrittenIsRefused)
{
    CloudServiceHandler* handler = Analytics();
    ASSERT_TRUE(handler->Initialize("proj", 0));
    const std::string target = handler->GetServiceFolder() + "/full";
    ASSERT_EQ(::symlink("/dev/full", target.c_str()), 0); // the bytes stay buffered until the close
    EXPECT_FALSE(handler->SaveFile("full", "kept", 4));
    std::string content;
    EXPECT_FALSE(handler->ReadFile("full", content)) << "no cut-short file is left to read";
    EXPECT_TRUE(handler->SaveFile("whole", "kept", 4));
    ASSERT_TRUE(handler->ReadFile("whole", content));
    EXPECT_EQ(content, "kept");
}

TEST_F(CloudServiceHandlerTest, TheUpdateListAndTheEditorType)
{
    CloudServiceHandler* analytics = Analytics();
    CloudServiceHandler* editor = manager->GetOrCreateHandler(kCloudServiceEditor);
    ASSERT_TRUE(analytics->Initialize("proj", 0));
    ASSERT_TRUE(editor->Initialize("proj", 0));
    EXPECT_EQ(manager->GetUpdateListSize(), 2u);
    manager->Update();
    EXPECT_EQ(manager->GetUpdateListSize(), 1u) << "the editor type leaves at its first frame";
    ASSERT_TRUE(analytics->Shutdown());
    EXPECT_EQ(manager->GetUpdateListSize(), 0u);
    EXPECT_FALSE(analytics->Shutdown());
    EXPECT_FALSE(analytics->QueueEvent(nullptr));
    EXPECT_FALSE(analytics->Flush());
    EXPECT_TRUE(analytics->Update());
}

TEST_F(CloudServiceHandlerTest, TheManagerHoldsItsHandlersUntilItIsDestroyed)
{
    CloudServiceHandler* handler = Analytics();
    handler->Retain();
    ASSERT_TRUE(handler->Initialize("proj", 0));
    handler->Release(); // the connect client lets go
    EXPECT_EQ(manager->GetOrCreateHandler(kCloudServiceAnalytics), handler);
    EXPECT_TRUE(handler->IsInitialized());

    handler->Retain();
    Object::Destroy(manager);
    manager = nullptr;
    EXPECT_EQ(handler->GetRefCount(), 1) << "a holder outlives the manager";
    EXPECT_TRUE(handler->IsInitialized());
    handler->Release();
}
} // namespace
