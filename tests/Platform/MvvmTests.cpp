/*
 * Sets down the rules that view models and services rely on: when a property change is announced,
 * how an event copes with handlers that come and go during a raise, which parameters a command
 * accepts, how long the messenger holds a recipient, and how services are resolved. Small local
 * types record what reaches them, and the tests compare those records with the full expected
 * sequence. The service locator and the construction counter are shared by the whole process, so
 * the test that uses them resets them first.
 */
#include "Platform/Mvvm/Event.h"
#include "Platform/Mvvm/Messenger.h"
#include "Platform/Mvvm/ObservableObject.h"
#include "Platform/Mvvm/RelayCommand.h"
#include "Platform/Mvvm/ServiceCollection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora::Platform;

namespace {

// Has no content, so two instances can differ only by identity.
struct Thing {};

// Offers one setter for each kind of comparison SetProperty has to make: text by value, a
// floating-point number, a pointer by identity and a flag. Each passes the field, the new value
// and the name to announce.
class Sample : public ObservableObject {
public:
    void SetText(std::string v) { SetProperty(text_, std::move(v), "Text"); }
    void SetValue(double v) { SetProperty(value_, v, "Value"); }
    void SetObject(std::shared_ptr<Thing> v) { SetProperty(object_, std::move(v), "Object"); }
    void SetFlag(bool v) { SetProperty(flag_, v, "Flag"); }

private:
    std::string text_;
    double value_ = 0;
    std::shared_ptr<Thing> object_;
    // Starts false, so SetFlag(false) is no change and only SetFlag(true) raises.
    bool flag_ = false;
};

struct Message {
    int value;
};

// Keeps the values in order of arrival, so a test sees a lost or repeated delivery as well as a
// wrong one.
class Recipient : public IRecipient<Message> {
public:
    void Receive(const Message& m) override { seen.push_back(m.value); }
    std::vector<int> seen;
};

struct IAlpha {
    virtual ~IAlpha() = default;
};
struct IBeta {
    virtual ~IBeta() = default;
};
// One class behind two interfaces, to show whether registrations share an instance. The counter
// tells when and how often it is built.
struct Both : IAlpha, IBeta {
    static inline int constructed = 0;
    Both() { ++constructed; }
};
// Is never registered, so it stands for the service that cannot be resolved.
struct INever {
    virtual ~INever() = default;
};

} // namespace

TEST(ObservableObjectTest, RaisesOnlyWhenTheValueChanges) {
    Sample s;
    std::vector<std::string> raised;
    s.PropertyChanged.Subscribe([&](ObservableObject* sender, const std::string& name) {
        EXPECT_EQ(sender, &s);
        raised.push_back(name);
    });
    auto a = std::make_shared<Thing>();
    auto b = std::make_shared<Thing>();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    s.SetText("x");
    s.SetText(std::string("x")); // same text by value: no event
    s.SetValue(1.5);
    s.SetValue(1.5);
    s.SetValue(nan);
    s.SetValue(nan); // NaN always counts as a change
    s.SetObject(a);
    s.SetObject(a);
    s.SetObject(b); // another object, compared by reference
    s.SetFlag(false);
    s.SetFlag(true);

    // Eleven calls give seven events: the repeated text, the repeated 1.5, the repeated object and
    // the flag set to its starting value are silent.
    EXPECT_EQ(raised, (std::vector<std::string>{"Text", "Value", "Value", "Value", "Object", "Object", "Flag"}));
    // A change must name its property; an empty name is refused.
    EXPECT_THROW(s.OnPropertyChanged(""), std::invalid_argument);
}

TEST(EventTest, HandlersRunInOrderAndChangesDuringARaiseTakeEffectAtTheNext) {
    Event<int> event;
    std::vector<std::string> calls;
    Event<int>::Token second = 0, third = 0;
    // The handler captures the tokens by reference because they get their values only when
    // Subscribe returns. It reads them during a raise, when all three are set.
    Event<int>::Token first = event.Subscribe([&](int n) {
        calls.push_back("first " + std::to_string(n));
        if (n == 1) {
            // The handler goes on using its captures after this call, so the event has to keep it
            // alive until it returns.
            event.Unsubscribe(first);  // itself, while it runs
            event.Unsubscribe(second); // a later one: not called in this raise either
            event.Subscribe([&](int m) { calls.push_back("late " + std::to_string(m)); });
        }
    });
    second = event.Subscribe([&](int n) { calls.push_back("second " + std::to_string(n)); });
    third = event.Subscribe([&](int n) { calls.push_back("third " + std::to_string(n)); });
    EXPECT_TRUE(event.HasSubscribers());
    // Raise 1 calls first, skips the removed second, calls third and leaves out the newly added
    // late. Raise 2 then finds third and late.
    event.Raise(1);
    event.Raise(2);
    // The handler that came in during the first raise runs after the older one.
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "third 1", "third 2", "late 2"}));
    event.Unsubscribe(third);
    event.Unsubscribe(12345); // unknown: nothing happens
    calls.clear();
    event.Raise(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"late 3"}));

    // With its only handler gone the event has none, and the next one is called alone.
    Event<int> single;
    int got = 0;
    auto token = single.Subscribe([&](int n) { got += n; });
    single.Unsubscribe(token);
    EXPECT_FALSE(single.HasSubscribers());
    single.Raise(5);
    // The factor tells the handlers apart: the removed one would have added 5 or 1, so exactly 10
    // means that only this one ran, once.
    single.Subscribe([&](int n) { got += 10 * n; });
    single.Raise(1);
    EXPECT_EQ(got, 10);
}

TEST(RelayCommandTest, ParametersAreCheckedByType) {
    int plain = 0;
    RelayCommand none([&] { ++plain; });
    none.Execute(std::any(42)); // a parameterless command ignores what it is given
    EXPECT_EQ(plain, 1);
    EXPECT_TRUE(none.CanExecute({}));

    std::string got = "unset";
    RelayCommandOf<std::string> text([&](std::string s) { got = s; });
    text.Execute(std::any(std::string("ByName")));
    EXPECT_EQ(got, "ByName");
    // This any holds a const char*, not a std::string; a text command takes both.
    text.Execute(std::any("selectAll"));
    EXPECT_EQ(got, "selectAll");
    // An empty parameter becomes the type's default value. The text was "selectAll" before, so the
    // empty result shows that the action did run.
    text.Execute(std::any());
    EXPECT_EQ(got, "");
    EXPECT_THROW(text.Execute(std::any(5)), std::invalid_argument);

    std::any seen;
    // A command over std::any gets the parameter as it came, so the double is found directly
    // inside and not within a second any.
    RelayCommandOf<std::any> anything([&](std::any a) { seen = a; });
    anything.Execute(std::any(3.5));
    EXPECT_EQ(std::any_cast<double>(seen), 3.5);

    EXPECT_THROW(RelayCommand(nullptr), std::invalid_argument);
}

TEST(MessengerTest, DeliversBeforeReturningAndForgetsDestroyedRecipients) {
    WeakReferenceMessenger messenger;
    auto live = std::make_shared<Recipient>();
    auto gone = std::make_shared<Recipient>();
    std::weak_ptr<Recipient> watch = gone;
    messenger.Register<Message>(live);
    messenger.Register<Message>(gone);

    messenger.Send(Message{1});
    EXPECT_EQ(live->seen, std::vector<int>{1});
    EXPECT_EQ(gone->seen, std::vector<int>{1});

    // Drops the only strong reference; had the messenger kept one of its own, the weak pointer
    // would not expire.
    gone.reset();
    EXPECT_TRUE(watch.expired()); // registration did not keep it alive
    // The expired recipient is still registered by the test, so Send has to pass over it and reach
    // the live one.
    messenger.Send(Message{2});
    EXPECT_EQ(live->seen, (std::vector<int>{1, 2}));
}

TEST(ServiceLocatorTest, ResolutionRulesAndConfigurationFailures) {
    auto& ioc = Ioc::Default();
    // The locator is one object for the whole process, and the first check needs it unconfigured.
    ioc.ResetForTests();
    try {
        ioc.GetService<IAlpha>();
        FAIL() << "expected a failure before configuration";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "The service provider has not been configured yet.");
    }

    Both::constructed = 0;
    ServiceCollection services;
    services.AddSingleton<IAlpha, Both>();
    services.AddSingleton<IBeta, Both>();
    ioc.ConfigureServices(services.BuildServiceProvider());
    EXPECT_EQ(Both::constructed, 0); // nothing is built before its first resolution

    auto a1 = ioc.GetService<IAlpha>();
    auto a2 = ioc.GetService<IAlpha>();
    EXPECT_EQ(a1, a2);
    auto b = ioc.GetService<IBeta>();
    // The two interface pointers could differ in address even within one object, so both are cast
    // back to Both before comparing. Singletons are kept per interface: two registrations give two
    // objects.
    EXPECT_NE(static_cast<void*>(dynamic_cast<Both*>(a1.get())), static_cast<void*>(dynamic_cast<Both*>(b.get())));
    EXPECT_EQ(Both::constructed, 2);
    // An optional lookup answers null for an unknown service, while GetRequiredService below
    // throws.
    EXPECT_EQ(ioc.GetService<INever>(), nullptr);
    // Code that needs a service gets it, or a failure that names the missing interface.
    EXPECT_EQ(ioc.GetRequiredService<IAlpha>(), a1);
    try {
        ioc.GetRequiredService<INever>();
        FAIL() << "expected a failure for a service that is not registered";
    } catch (const std::logic_error& e) {
        // Only part of the message is compared, as the type's name may come with a qualifier in
        // front.
        EXPECT_NE(std::string(e.what()).find("INever is not registered."), std::string::npos) << e.what();
    }

    try {
        ioc.ConfigureServices(ServiceCollection().BuildServiceProvider());
        FAIL() << "expected a failure on a second configuration";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "The default service provider has already been configured.");
    }
    // A provider is already in place here, yet the null argument is what gets reported.
    EXPECT_THROW(ioc.ConfigureServices(nullptr), std::invalid_argument);
    // Leaves the locator unconfigured for tests that run later in the same process.
    ioc.ResetForTests();
}
