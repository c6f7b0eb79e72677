/*
 * Turns a caught exception into the message, result code and type name for the log by rethrowing
 * it and catching it by type.
 */
#include "Services/ScanFailure.h"

#include "Platform/Storage/StorageErrors.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace Velmora::Services {

namespace {
constexpr std::int32_t GenericFailure = static_cast<std::int32_t>(0x80131500);

std::string TypeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates with malloc, hence free as the deleter; if it fails, the raw name is
    // used.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}
} // namespace

ScanFailure ScanFailure::From(std::exception_ptr failure) {
    // These values stay for a null pointer and for thrown objects that neither typed handler
    // catches.
    ScanFailure result{"Unknown error", GenericFailure, "unknown failure"};
    if (!failure) return result;
    try {
        std::rethrow_exception(failure);
    } catch (const Platform::Storage::StorageException& e) {
        result = {e.what(), e.HResult(), "at " + TypeName(typeid(e))};
    } catch (const std::exception& e) {
        result = {e.what(), GenericFailure, "at " + TypeName(typeid(e))};
    } catch (...) {
    }
    return result;
}

} // namespace Velmora::Services
