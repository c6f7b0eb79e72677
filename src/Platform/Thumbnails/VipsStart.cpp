#include "Platform/Thumbnails/VipsStart.h"

// Before any Qt header: glib uses "signals" as a name, which Qt defines as a keyword.
#include <vips/vips.h>

#include <link.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Velmora::Platform::VipsStart {

namespace {

// libvips loads every loader module in its library folder as it starts. It finds that folder
// from the install prefix it guesses once and keeps, VIPSHOME first. The guess is made here,
// at load time before main (no other thread runs yet, so the environment is changed safely),
// with VIPSHOME naming a folder that holds no modules; the variable is then taken away again,
// so programs started later do not see it. The module folder is the one next to the libvips
// the program runs with; when there is none, or VIPSHOME was set by the user, libvips is left
// to find its modules itself.
std::string FindModuleFolder() {
    // The folder of the libvips loaded into the program (not found through one of its
    // symbols, whose address may be a stub in the program itself).
    std::string library;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            const std::string_view path(info->dlpi_name ? info->dlpi_name : "");
            const auto slash = path.rfind('/');
            if (slash == std::string_view::npos || !path.substr(slash + 1).starts_with("libvips.so")) return 0;
            static_cast<std::string*>(found)->assign(path.substr(0, slash));
            return 1;
        },
        &library);
    if (library.empty()) return {};
    auto folder = library + "/vips-modules-" + std::to_string(VIPS_MAJOR_VERSION) + "." + std::to_string(VIPS_MINOR_VERSION);
    return g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR) ? folder : std::string();
}

struct Deferred {
    std::string ModuleFolder; // empty: libvips loads its modules as it starts
};

const Deferred deferred = [] {
    Deferred d;
    if (std::getenv("VIPSHOME")) return d;
    auto folder = FindModuleFolder();
    if (folder.empty()) return d;
    if (::setenv("VIPSHOME", "/nonexistent/velmora-no-vips-modules", 1) != 0) return d;
    (void)vips_guess_libdir("velmora", "VIPSHOME");
    ::unsetenv("VIPSHOME");
    d.ModuleFolder = std::move(folder);
    return d;
}();

} // namespace

void Start() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("velmora")) throw std::runtime_error("The image library could not be started.");
    });
}

void LoadModuleLoaders() {
    Start();
    static std::once_flag once;
    std::call_once(once, [] {
        if (deferred.ModuleFolder.empty()) return; // loaded as it started
        GDir* dir = g_dir_open(deferred.ModuleFolder.c_str(), 0, nullptr);
        if (!dir) return;
        // As libvips does: each module registers its loaders when opened and stays.
        while (const char* name = g_dir_read_name(dir)) {
            if (!g_str_has_suffix(name, "." G_MODULE_SUFFIX)) continue;
            char* path = g_build_filename(deferred.ModuleFolder.c_str(), name, nullptr);
            if (GModule* module = g_module_open(path, G_MODULE_BIND_LAZY)) g_module_make_resident(module);
            g_free(path);
        }
        g_dir_close(dir);
    });
}

} // namespace Velmora::Platform::VipsStart
