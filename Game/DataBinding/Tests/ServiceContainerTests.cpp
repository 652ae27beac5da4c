// The service container: lookups by type and by name, ambiguity, waiting injections filled by a
// late registration and cleared by an unregistration, array members, release.
#include <gtest/gtest.h>

#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Reflect.h"

namespace DataBindingTest
{
using scriptrt::Ref;

class IHarbour : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IHarbour);

public:
    virtual int32_t Berths() = 0;
};

class Harbour : public System::Object, public IHarbour
{
    SCRIPT_CLASS(Harbour, System::Object);

public:
    int32_t Berths() override { return 3; }
};

class NavalHarbour : public Harbour
{
    SCRIPT_CLASS(NavalHarbour, Harbour);
};

class Lighthouse : public System::Object
{
    SCRIPT_CLASS(Lighthouse, System::Object);
};

class HarbourView : public System::Object
{
    SCRIPT_CLASS(HarbourView, System::Object);

public:
    Ref<Harbour> harbour;                            // [Inject]
    Ref<IHarbour> anyHarbour;                        // [Inject]
    Ref<scriptrt::Array<Ref<IHarbour>>> allHarbours; // [Inject]
    Ref<System::Object> beacon;                      // [Inject("beacon")]
    Ref<Lighthouse> untouched;                       // not marked
};
} // namespace DataBindingTest

SCRIPT_REFLECT(DataBindingTest::IHarbour, "Game");
SCRIPT_REFLECT(DataBindingTest::Harbour, "Game", SCRIPT_IMPLEMENTS(DataBindingTest::IHarbour));
SCRIPT_REFLECT(DataBindingTest::NavalHarbour, "Game");
SCRIPT_REFLECT(DataBindingTest::Lighthouse, "Game", SCRIPT_ATTR(Game::ServiceAttribute, "beacon"_s));
SCRIPT_REFLECT(DataBindingTest::HarbourView, "Game", SCRIPT_FIELD(harbour, SCRIPT_ATTR(Game::InjectAttribute)),
               SCRIPT_FIELD(anyHarbour, SCRIPT_ATTR(Game::InjectAttribute)),
               SCRIPT_FIELD(allHarbours, SCRIPT_ATTR(Game::InjectAttribute)),
               SCRIPT_FIELD(beacon, SCRIPT_ATTR(Game::InjectAttribute, "beacon"_s)), SCRIPT_FIELD(untouched));

namespace
{
using namespace DataBindingTest;
using Game::ServiceContainer;

class ServiceContainerTest : public testing::Test
{
protected:
    void TearDown() override
    {
        ServiceContainer::S().registrations->Clear();
        ServiceContainer::S().injections->Clear();
    }
};
} // namespace

TEST_F(ServiceContainerTest, LookupsByTypeMatchBasesAndInterfacesNotDerivedTypes)
{
    {
        LogRecorder log;
        EXPECT_TRUE(ServiceContainer::Resolve<Harbour>() == nullptr);
        EXPECT_TRUE(log.lines.empty());
    }
    auto harbour = Harbour::New();
    ServiceContainer::Register(harbour);
    struct Row
    {
        Ref<System::Type> asked;
        bool found;
    };
    const Row rows[] = {
        {scriptrt::typeof<Harbour>(), true},        {scriptrt::typeof<IHarbour>(), true},
        {scriptrt::typeof<System::Object>(), true}, {scriptrt::typeof<NavalHarbour>(), false},
        {scriptrt::typeof<Lighthouse>(), false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.asked->get_Name()->ToUTF8());
        EXPECT_EQ(ServiceContainer::IsRegistered(row.asked), row.found);
        EXPECT_EQ(ServiceContainer::Resolve(row.asked) != nullptr, row.found);
    }
    // Two that serve a type: one warning, the earlier one; both from ResolveAll, in order.
    auto naval = NavalHarbour::New();
    ServiceContainer::Register(naval);
    LogRecorder log;
    EXPECT_EQ(ServiceContainer::Resolve<Harbour>().object(), harbour.object());
    EXPECT_EQ(log.Count(kLogTypeWarning, "More than one service"), 1u);
    auto all = ServiceContainer::ResolveAll<IHarbour>();
    ASSERT_EQ(all->get_Length(), 2);
    EXPECT_EQ((*all)[0].object(), harbour.object());
    EXPECT_EQ((*all)[1].object(), naval.object());
    // The same object twice is two registrations.
    ServiceContainer::Unregister(naval);
    ServiceContainer::Register(harbour);
    log.Clear();
    ServiceContainer::Resolve<Harbour>();
    EXPECT_EQ(log.Count(kLogTypeWarning, "More than one service"), 1u);
}

TEST_F(ServiceContainerTest, NamedServicesAreFoundByNameOnly)
{
    auto lighthouse = Lighthouse::New();
    ServiceContainer::Register(lighthouse);
    EXPECT_EQ(ServiceContainer::Resolve("beacon"_s).object(), lighthouse.object());
    EXPECT_TRUE(ServiceContainer::Resolve("other"_s) == nullptr);
    EXPECT_TRUE(ServiceContainer::IsRegistered("beacon"_s));
    // Unnamed registrations carry no name.
    ServiceContainer::Register(Harbour::New());
    EXPECT_EQ(ServiceContainer::ResolveAll("beacon"_s)->get_Length(), 1);
    // A generic or array instance is refused with one error.
    LogRecorder log;
    ServiceContainer::Register(scriptrt::Array<int32_t>::New(2));
    EXPECT_EQ(log.Count(kLogTypeError, "generic or array"), 1u);
    EXPECT_EQ(ServiceContainer::S().registrations->get_Count(), 2);
}

TEST_F(ServiceContainerTest, WaitingMembersAreFilledByLateRegistrationsAndClearedByUnregistration)
{
    auto view = HarbourView::New();
    auto keep = Lighthouse::New();
    view->untouched = keep;
    ServiceContainer::Inject(view);
    // Nothing registered: single members keep their value, arrays get an empty one.
    EXPECT_TRUE(view->harbour == nullptr);
    ASSERT_TRUE(view->allHarbours != nullptr);
    EXPECT_EQ(view->allHarbours->get_Length(), 0);

    auto first = Harbour::New();
    ServiceContainer::Register(first);
    EXPECT_EQ(view->harbour.object(), first.object());
    EXPECT_EQ(view->anyHarbour.object(), first.object());
    EXPECT_EQ(view->allHarbours->get_Length(), 1);
    auto second = NavalHarbour::New();
    auto before = view->allHarbours;
    ServiceContainer::Register(second);
    EXPECT_EQ(view->allHarbours->get_Length(), 2);
    EXPECT_NE(view->allHarbours.object(), before.object()); // a fresh array each fill
    EXPECT_EQ(view->harbour.object(), first.object());      // the earliest still serves
    EXPECT_TRUE(view->beacon == nullptr);

    auto lighthouse = Lighthouse::New();
    ServiceContainer::Register(lighthouse);
    EXPECT_EQ(view->beacon.object(), lighthouse.object()); // by name, whatever the member's type
    EXPECT_EQ(view->untouched.object(), keep.object());

    // Unregistering clears the members it served, without re-resolving, arrays included.
    ServiceContainer::Unregister(second);
    EXPECT_TRUE(view->allHarbours == nullptr);
    EXPECT_TRUE(view->harbour == nullptr);
    EXPECT_TRUE(view->anyHarbour == nullptr);
    EXPECT_EQ(view->beacon.object(), lighthouse.object());
}

TEST_F(ServiceContainerTest, ReleaseAndInjectOnceLeaveNothingWaiting)
{
    auto view = HarbourView::New();
    ServiceContainer::Inject(view);
    EXPECT_EQ(ServiceContainer::S().injections->get_Count(), 4);
    ServiceContainer::Register(Lighthouse::New());
    ServiceContainer::Release(view);
    EXPECT_TRUE(view->beacon == nullptr && view->allHarbours == nullptr);
    EXPECT_EQ(ServiceContainer::S().injections->get_Count(), 0);
    ServiceContainer::Register(Harbour::New());
    EXPECT_TRUE(view->harbour == nullptr);

    auto once = HarbourView::New();
    ServiceContainer::InjectOnce(once);
    EXPECT_TRUE(once->harbour != nullptr);
    EXPECT_EQ(ServiceContainer::S().injections->get_Count(), 0);

    // ReleaseMember forgets one member only.
    auto partly = HarbourView::New();
    ServiceContainer::Inject(partly);
    ServiceContainer::ReleaseMember(partly->GetType()->GetField("harbour"_s), partly);
    EXPECT_TRUE(partly->harbour == nullptr);
    EXPECT_EQ(ServiceContainer::S().injections->get_Count(), 3);
    EXPECT_TRUE(Game::MenuServices::Get<Harbour>() != nullptr);
}
