// Images per second for decoding and measuring photo-sized JPEG files the way an appearance
// scan does (several at once on the worker threads, records in walk order).
//
//   velmora-appearance-bench [count=500] [width=1600] [height=1200] [folder]
//
// The images are generated into the folder (a temporary one by default) and reused when
// they are already there.
#include "Platform/Async/ManualDispatcher.h"
#include "Platform/Async/WorkerPool.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Storage/StorageFile.h"
#include "Services/AppearanceScan.h"
#include "Services/IO/SkiaImageIOService.h"
#include "Services/Operations/SkiaImageMathOperations.h"
#include "Services/Operations/SkiaImageOperations.h"
#include "Services/Operations/VipsImaging.h"

#include <vips/vips8>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

using namespace Velmora;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

vips::VImage Picture(int width, int height, int variant) {
    using vips::VImage;
    VImage xy = VImage::xyz(width, height);
    VImage x = xy[0] * (360.0 / width);
    VImage y = xy[1] * (360.0 / height);
    const double f = 1.0 + (variant % 17) * 0.37;
    VImage r = (x * f + variant * 13.0).sin() * (y * 0.8).cos() * 80.0 + 128.0;
    VImage g = (y * (1.5 * f) + variant * 7.0).sin() * 70.0 + (x * 0.5).cos() * 30.0 + 120.0;
    VImage b = ((x + y) * (0.7 * f) + variant * 29.0).cos() * 90.0 + 128.0;
    VImage noise = VImage::gaussnoise(width, height, VImage::option()->set("sigma", 10.0)->set("mean", 0.0));
    return (r.bandjoin(g).bandjoin(b) + noise)
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

void Generate(const std::vector<std::string>& paths, int width, int height) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (std::size_t i; (i = next++) < paths.size();) {
                if (fs::exists(paths[i])) continue;
                Picture(width, height, static_cast<int>(i)).write_to_file(paths[i].c_str(), vips::VImage::option()->set("Q", 85));
            }
        });
    }
    for (auto& t : threads) t.join();
}

std::size_t OpenDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

Platform::Task<void> Walk(Services::AppearanceScan& scan, const std::vector<std::string>& paths) {
    for (const auto& path : paths) {
        auto status = Platform::Storage::ReadItemStatus(path);
        auto file = std::make_shared<Platform::Storage::StorageFile>(path, status, true);
        auto check = scan.CheckFilesBySimilarity(file, status.Size, "bench");
        co_await check;
    }
    auto rest = scan.CompletePendingMeasures();
    co_await rest;
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 500;
    const int width = argc > 2 ? std::atoi(argv[2]) : 1600;
    const int height = argc > 3 ? std::atoi(argv[3]) : 1200;
    const fs::path folder = argc > 4 ? fs::path(argv[4]) : fs::temp_directory_path() / "velmora-appearance-bench";
    fs::create_directories(folder);
    Services::Operations::VipsImaging::EnsureStarted();

    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) paths.push_back((folder / ("photo" + std::to_string(i) + ".jpg")).string());
    const auto genStart = Clock::now();
    Generate(paths, width, height);
    std::uintmax_t bytes = 0;
    for (const auto& p : paths) bytes += fs::file_size(p);
    std::printf("images: %d of %d x %d JPEG, %.0f KB on average (ready in %.1f s)\n", count, width, height,
                bytes / 1024.0 / count, std::chrono::duration<double>(Clock::now() - genStart).count());

    auto dispatcher = std::make_shared<Platform::ManualDispatcher>();
    Platform::Dispatcher::SetCurrent(dispatcher);
    Platform::ServiceCollection services;
    services.AddSingleton<Interfaces::Core::IImageIOService, Services::IO::SkiaImageIOService>();
    services.AddSingleton<Interfaces::Core::IImageOperations, Services::Operations::SkiaImageOperations>();
    services.AddSingleton<Interfaces::Core::IImageMath, Services::Operations::SkiaImageMathOperations>();
    Platform::Ioc::Default().ConfigureServices(services.BuildServiceProvider());

    // One image alone, on one thread, for the cost per image.
    {
        Services::IO::SkiaImageIOService io;
        Services::Operations::SkiaImageOperations operations;
        Services::Operations::SkiaImageMathOperations math;
        const auto start = Clock::now();
        const int n = std::min(count, 20);
        for (int i = 0; i < n; ++i) Services::AppearanceScan::Measure(io, operations, math, "x", paths[i], {}, 0, "t");
        std::printf("one thread: %.1f ms per image\n",
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count() / n);
    }

    const std::size_t descriptorsBefore = OpenDescriptors();
    std::printf("load average before: %s; %u worker threads, %zu measures at once\n", LoadAverage().c_str(),
                Platform::WorkerPool::ThreadCount(), Services::AppearanceScan::MaxPendingMeasures());
    Services::AppearanceScan scan;
    scan.LoadImageCoreSearchServices();
    const auto start = Clock::now();
    auto walk = Walk(scan, paths);
    dispatcher->RunUntilIdle();
    walk.Result();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("appearance scan: %zu images measured in %.2f s = %.0f images per second\n",
                scan.ImagesDataList().size(), seconds, scan.ImagesDataList().size() / seconds);
    std::printf("load average after: %s; open descriptors %zu before, %zu after\n", LoadAverage().c_str(),
                descriptorsBefore, OpenDescriptors());
    return scan.ImagesDataList().size() == paths.size() ? 0 : 1;
}
