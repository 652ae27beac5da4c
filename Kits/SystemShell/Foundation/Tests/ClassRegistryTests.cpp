#include "Kits/SystemShell/Foundation/ClassRegistry.h"

#include "Kits/SystemShell/Foundation/Tests/KitTestSupport.h"

namespace
{
struct Delegate
{
    virtual ~Delegate() = default;
    virtual std::string name() const = 0;
};
struct DefaultDelegate : Delegate
{
    std::string name() const override { return "default"; }
};
struct Unrelated
{
};
} // namespace

TEST(ClassRegistry, ClassesAreMadeByName)
{
    plat::ClassRegistry registry;
    plat_test::LogCapture log;
    ASSERT_TRUE(
        registry.registerClass<Delegate>("DefaultDelegate", [] { return std::make_shared<DefaultDelegate>(); }));
    EXPECT_FALSE(
        registry.registerClass<Delegate>("DefaultDelegate", [] { return std::make_shared<DefaultDelegate>(); }));
    EXPECT_TRUE(registry.contains("DefaultDelegate"));
    EXPECT_FALSE(registry.contains("GKLocalPlayer"));

    std::shared_ptr<Delegate> made = registry.create<Delegate>("DefaultDelegate");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name(), "default");
    EXPECT_NE(made, registry.create<Delegate>("DefaultDelegate")) << "a new object each time";
    EXPECT_FALSE(registry.create<Delegate>("Missing"));
    EXPECT_FALSE(registry.create<Unrelated>("DefaultDelegate")) << "registered as another kind";
    EXPECT_EQ(log.count(), 2u); // the duplicate and the wrong kind

    EXPECT_EQ(registry.classNames(), std::vector<std::string>{"DefaultDelegate"});
    EXPECT_TRUE(registry.unregisterClass("DefaultDelegate"));
    EXPECT_FALSE(registry.create<Delegate>("DefaultDelegate"));
}
