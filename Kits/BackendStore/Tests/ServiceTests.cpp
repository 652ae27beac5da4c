// The backend service's worker and its dispatch: answers wait for the owner's Dispatch, keep the
// order of their requests, and a handler's own request is answered at a later Dispatch.
#include "Kits/BackendStore/Service.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace backend;

namespace
{
class ServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-backendservice-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        StoreOptions o;
        o.path = (folder / "backend.sqlite").string();
        o.apiKey = "key";
        o.passwordIterations = 1000;
        std::string error;
        ASSERT_TRUE(service.Open(o, &error)) << error;
    }
    void TearDown() override
    {
        service.Close();
        fs::remove_all(folder);
    }
    fs::path folder;
    Service service;
};
} // namespace

TEST_F(ServiceTest, AnswersArriveOnlyInDispatchAndInOrder)
{
    std::vector<std::string> seen;
    const std::thread::id self = std::this_thread::get_id();
    for (const char* device : {"d1", "d2", ""})
        service.Submit([device](Store& s) { return s.SignInWithDevice("key", device); },
                       [&seen, device, self](Answer a) {
                           EXPECT_EQ(std::this_thread::get_id(), self) << "handlers run on the dispatching thread";
                           seen.push_back(std::string(device) + ":" + std::to_string(a.status));
                       });
    ASSERT_TRUE(service.WaitIdle(10000));
    EXPECT_TRUE(seen.empty()) << "answered, but not dispatched yet";
    EXPECT_EQ(service.Outstanding(), 3u);
    EXPECT_EQ(service.Dispatch(), 3u);
    EXPECT_EQ(seen, (std::vector<std::string>{"d1:200", "d2:200", ":400"}));
    EXPECT_EQ(service.Dispatch(), 0u);
}

TEST_F(ServiceTest, AHandlersOwnRequestIsAnsweredAtALaterDispatch)
{
    int stage = 0;
    service.Submit([](Store& s) { return s.Ping("key"); },
                   [&](Answer a) {
                       EXPECT_TRUE(a.Ok());
                       stage = 1;
                       service.Submit([](Store& s) { return s.Ping("wrong"); },
                                      [&](Answer b) {
                                          EXPECT_EQ(b.status, kUnauthorized);
                                          stage = 2;
                                      });
                       ASSERT_TRUE(service.WaitIdle(10000));
                   });
    ASSERT_TRUE(service.WaitIdle(10000));
    service.Dispatch();
    EXPECT_EQ(stage, 1) << "not inside the dispatch that ran its starter";
    service.Dispatch();
    EXPECT_EQ(stage, 2);
}

TEST_F(ServiceTest, AClosedServiceAnswers500AtTheNextDispatch)
{
    service.Close();
    int status = 0;
    service.Submit([](Store& s) { return s.Ping("key"); }, [&](Answer a) { status = a.status; });
    EXPECT_EQ(status, 0);
    service.Dispatch();
    EXPECT_EQ(status, kServerError);
}
