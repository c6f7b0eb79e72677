#pragma once
#include "Platform/Mvvm/Event.h"

#include <any>
#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace Velmora::Platform {

// A command bound to a button. Commands never carry a can-execute condition.
class ICommand {
public:
    virtual ~ICommand() = default;
    virtual bool CanExecute(const std::any&) const { return true; }
    virtual void Execute(const std::any& parameter) = 0;
    Event<> CanExecuteChanged; // never raised
};

// A command without a parameter; any parameter it is given is ignored.
class RelayCommand : public ICommand {
public:
    explicit RelayCommand(std::function<void()> action) : action_(std::move(action)) {
        if (!action_) throw std::invalid_argument("A command needs an action.");
    }
    void Execute(const std::any&) override { action_(); }
    void Execute() { action_(); }

private:
    std::function<void()> action_;
};

// A command with one typed parameter. No parameter passes T's empty value; a parameter of
// another type is an argument error. RelayCommandOf<std::any> takes any object.
template <typename T>
class RelayCommandOf : public ICommand {
public:
    explicit RelayCommandOf(std::function<void(T)> action) : action_(std::move(action)) {
        if (!action_) throw std::invalid_argument("A command needs an action.");
    }
    void Execute(const std::any& parameter) override {
        if constexpr (std::is_same_v<T, std::any>) {
            action_(parameter);
        } else {
            if (!parameter.has_value()) {
                action_(T{});
                return;
            }
            if (const T* typed = std::any_cast<T>(&parameter)) {
                action_(*typed);
                return;
            }
            if constexpr (std::is_same_v<T, std::string>) {
                if (const char* const* text = std::any_cast<const char*>(&parameter)) {
                    action_(std::string(*text));
                    return;
                }
            }
            throw std::invalid_argument(std::string("The command parameter must be of type ") +
                                        typeid(T).name() + ".");
        }
    }

private:
    std::function<void(T)> action_;
};

} // namespace Velmora::Platform
