/*
 * Checks the table of services the application registers: its order, how the entries resolve, when
 * instances are built and what a second registration does. The tests fill a local
 * ServiceCollection through AddServices, or call RegisterServices and then ask the shared
 * Ioc::Default() locator for interfaces. That locator takes one configuration and refuses the
 * next, so the fixture resets it around each test.
 */
#include "App/ServiceRegistration.h"
#include "Interfaces/Core/IImageIOService.h"
#include "Interfaces/Core/IImageMath.h"
#include "Interfaces/Core/IImageOperations.h"
#include "Interfaces/IChangesLogReader.h"
#include "Interfaces/IContentDialogService.h"
#include "Interfaces/ICustomExtensionContextService.h"
#include "Interfaces/IExcludeFolderContextService.h"
#include "Interfaces/IFileStorageContextService.h"
#include "Interfaces/IFolderStorageContextService.h"
#include "Interfaces/IJQSettingsContextService.h"
#include "Interfaces/IMessageDialogService.h"
#include "Interfaces/IScanComponentService.h"
#include "Interfaces/IScanService.h"
#include "Platform/LocalFolder.h"
#include "Platform/Log.h"
#include "Shared/Constants.h"
#include "Shared/Utility.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <typeindex>

namespace Velmora::Tests {
namespace {

using App::ServiceRegistration;
using Platform::Ioc;

class ServiceRegistrationTest : public ::testing::Test {
protected:
    // The locator outlives a single test, and a provider left in it would make the next
    // RegisterServices throw. Resetting on both sides also protects tests of other fixtures that
    // run before or after.
    void SetUp() override { Ioc::Default().ResetForTests(); }
    void TearDown() override { Ioc::Default().ResetForTests(); }
};

TEST_F(ServiceRegistrationTest, RegistrationsFollowTheTableOrder) {
    Platform::ServiceCollection services;
    ServiceRegistration::AddServices(services);
    // Order() is compared as a whole, so a service added, dropped or moved in AddServices needs
    // the same change here.
    const std::vector<std::type_index> expected = {typeid(Services::IContentDialogService),
                                                   typeid(Interfaces::IScanService),
                                                   typeid(Interfaces::IFileStorageContextService),
                                                   typeid(Interfaces::IFolderStorageContextService),
                                                   typeid(Interfaces::IExcludeFolderContextService),
                                                   typeid(Interfaces::ICustomExtensionContextService),
                                                   typeid(Interfaces::IJQSettingsContextService),
                                                   typeid(Interfaces::IMessageDialogService),
                                                   typeid(Interfaces::Core::IImageIOService),
                                                   typeid(Interfaces::Core::IImageOperations),
                                                   typeid(Interfaces::Core::IImageMath),
                                                   typeid(Interfaces::IChangesLogReader)};
    EXPECT_EQ(services.Order(), expected);
}

TEST_F(ServiceRegistrationTest, ResolvesSingletonsAndNullForUnregisteredInterfaces) {
    ServiceRegistration::RegisterServices();
    auto& ioc = Ioc::Default();
    auto first = ioc.GetService<Interfaces::IMessageDialogService>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, ioc.GetService<Interfaces::IMessageDialogService>());
    EXPECT_EQ(ioc.GetService<Services::IContentDialogService>(), ioc.GetService<Services::IContentDialogService>());
    // This interface is not in the table above. Asking for it gives null instead of an exception,
    // so a caller has to check the result.
    EXPECT_EQ(ioc.GetService<Interfaces::IScanComponentService>(), nullptr);

    // One DBContextService per interface, each reused.
    auto files = ioc.GetService<Interfaces::IFileStorageContextService>();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files, ioc.GetService<Interfaces::IFileStorageContextService>());
    auto settings = ioc.GetService<Interfaces::IJQSettingsContextService>();
    ASSERT_NE(settings, nullptr);
    // The two pointers have unrelated static types. dynamic_cast<void*> gives the address of the
    // complete object behind each, so one object serving both interfaces would show up as equal
    // addresses.
    EXPECT_NE(dynamic_cast<void*>(files.get()), dynamic_cast<void*>(settings.get()));
}

// Counts its constructions, to see when the container builds a service.
struct Probe {
    // Shared by all probes and not set back to zero; the exact counts below rely on a single test
    // building them.
    static inline int Constructed = 0;
    Probe() { ++Constructed; }
};

TEST_F(ServiceRegistrationTest, NothingIsBuiltBeforeItsFirstResolution) {
    Platform::ServiceCollection services;
    ServiceRegistration::AddServices(services);
    services.AddSingleton<Probe, Probe>();
    auto provider = services.BuildServiceProvider();
    Ioc::Default().ConfigureServices(provider);
    // Resolving another service must leave the probe unbuilt, which shows that the first use of
    // the container does not construct the whole table.
    Ioc::Default().GetService<Interfaces::IMessageDialogService>();
    EXPECT_EQ(Probe::Constructed, 0);
    auto probe = Ioc::Default().GetService<Probe>();
    EXPECT_EQ(Probe::Constructed, 1);
    EXPECT_EQ(probe, Ioc::Default().GetService<Probe>());
    EXPECT_EQ(Probe::Constructed, 1);
}

TEST_F(ServiceRegistrationTest, LogsCompletionAndASecondRegistrationFailsInTheLocator) {
    ScopedDataDir data;
    Shared::Utility::ConfigureLogger();
    ServiceRegistration::RegisterServices();
    auto kept = Ioc::Default().GetService<Interfaces::IMessageDialogService>();
    try {
        ServiceRegistration::RegisterServices();
        // FAIL() returns from the test without throwing, so the catch block cannot take it for the
        // expected exception.
        FAIL() << "a second registration must fail";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "The default service provider has already been configured.");
    }
    // The first container stays in place.
    EXPECT_EQ(kept, Ioc::Default().GetService<Interfaces::IMessageDialogService>());
    // The log is shut down before it is read, so the check does not depend on when the logger
    // writes its lines out.
    Platform::Log::Shutdown();
    const auto log = ReadFile(Platform::LocalFolder::Combine(Shared::Constants::LOG_FILE_NAME));
    EXPECT_NE(log.find("[Information] Services registration complete..."), std::string::npos) << log;
}

} // namespace
} // namespace Velmora::Tests
