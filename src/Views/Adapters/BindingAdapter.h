#pragma once
#include "Platform/Mvvm/ObservableObject.h"
#include "Platform/Mvvm/RelayCommand.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Velmora::Views {

// Base of the binding adapters: one QObject per view-model or page type that offers the
// view model's state to QML as typed properties. A derived adapter maps each
// property-changed name of its view model to the NOTIFY signal of its own property with
// Map(), then calls Observe() once. Commands are invokables that call Execute(). Every
// entry point runs guarded: a failure goes to the unhandled-exception handler.
class BindingAdapter : public QObject {
    Q_OBJECT
    // Known to QML only as the base of the adapters.
    QML_ANONYMOUS

public:
    explicit BindingAdapter(QObject* parent = nullptr);
    ~BindingAdapter() override;

protected:
    // What to do when the view model raises property-changed with this name.
    void Map(const std::string& propertyName, std::function<void()> onChanged);
    // Subscribes to the view model's property-changed; unsubscribed when the adapter goes.
    void Observe(std::shared_ptr<Platform::ObservableObject> source);
    // Executes a command with the parameter; a command the view model does not set does nothing.
    static void Execute(const std::shared_ptr<Platform::ICommand>& command, const std::any& parameter = {});

private:
    std::unordered_map<std::string, std::vector<std::function<void()>>> table_;
    std::shared_ptr<Platform::ObservableObject> source_;
    Platform::Event<Platform::ObservableObject*, const std::string&>::Token token_ = 0;
};

} // namespace Velmora::Views
