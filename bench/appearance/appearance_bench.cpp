// Images per second for decoding and measuring photo-sized JPEG files the way an appearance
// scan does (several at once on the worker threads, records in walk order).
//
//   velmora-appearance-bench [count=500] [width=1600] [height=1200] [folder]
//   velmora-appearance-bench --make-photos FOLDER COUNT WIDTH HEIGHT
//
// The images are generated into the folder (a temporary one by default) and reused when
// they are already there. --make-photos only writes COUNT photo-like JPEG files into FOLDER,
// seven of them in three sets of near-duplicates (a copy at half size, one re-encoded at a
// low quality, one at three quarters size and lower quality), and lists those sets in
// FOLDER/expected_sets.txt, one set a line, its paths sorted and separated by tabs.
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

#include <algorithm>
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

// Builds an image from sine waves whose frequency and phase depend on variant. The factor f
// repeats every 17 variants, but the phase shifts do not: variants 0 and 17 both have f = 1.0,
// while red is shifted by 0 and 221 degrees.
vips::VImage Picture(int width, int height, int variant) {
    using vips::VImage;
    VImage xy = VImage::xyz(width, height);
    // libvips takes angles in degrees, so both coordinates are scaled to 0..360 across the image.
    // The pattern therefore has the same shape at any width and height.
    VImage x = xy[0] * (360.0 / width);
    VImage y = xy[1] * (360.0 / height);
    const double f = 1.0 + (variant % 17) * 0.37;
    // Amplitudes and offsets keep the waves inside the byte range before noise is added: red spans
    // 48 to 208, green 20 to 220, blue 38 to 218.
    VImage r = (x * f + variant * 13.0).sin() * (y * 0.8).cos() * 80.0 + 128.0;
    VImage g = (y * (1.5 * f) + variant * 7.0).sin() * 70.0 + (x * 0.5).cos() * 30.0 + 120.0;
    VImage b = ((x + y) * (0.7 * f) + variant * 29.0).cos() * 90.0 + 128.0;
    VImage noise = VImage::gaussnoise(width, height, VImage::option()->set("sigma", 10.0)->set("mean", 0.0));
    // The noise has one band, which libvips adds to all three colour bands alike. The cast clips
    // what leaves 0..255, and the copy only tags the pixels as sRGB without converting them.
    return (r.bandjoin(g).bandjoin(b) + noise)
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Six threads share one atomic index, so each path is handled by exactly one of them. The index
// also selects the variant, which ties a picture to its position in the list.
void Generate(const std::vector<std::string>& paths, int width, int height) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            // next++ yields the old value, so the first index taken is 0. Each thread stops at the
            // first index past the end.
            for (std::size_t i; (i = next++) < paths.size();) {
                if (fs::exists(paths[i])) continue;
                Picture(width, height, static_cast<int>(i)).write_to_file(paths[i].c_str(), vips::VImage::option()->set("Q", 85));
            }
        });
    }
    // The threads use next, paths and the sizes by reference, so they must end before this
    // function returns. The caller also reads the file sizes straight afterwards.
    for (auto& t : threads) t.join();
}

// Soft blobs of colour (noise a few dozen pixels across, enlarged) with film grain on top:
// pictures that differ in every region, whatever their size.
vips::VImage Photo(int width, int height, int seed) {
    using vips::VImage;
    // The small noise image gets three blocks more than fit in the width and height, which leaves
    // room for the crop. At 1600 x 1200 the block is 66 and the noise 27 x 21; enlarged that is
    // 1782 x 1386, and the crop from (66, 66) reaches only to 1666 x 1266. It cuts away the
    // borders, where the enlargement has no neighbours to blend.
    const int block = std::max(8, width / 24);
    const int sw = width / block + 3, sh = height / block + 3;
    // Every noise image has a fixed seed. Multiplying by 7 keeps the four seeds of one photo apart
    // from those of the next: seed 1 uses 8 to 11, seed 2 uses 15 to 18.
    auto noise = [&](int w, int h, double sigma, double mean, int s) {
        return VImage::gaussnoise(w, h, VImage::option()->set("sigma", sigma)->set("mean", mean)->set("seed", s));
    };
    VImage blobs = noise(sw, sh, 55, 128, seed * 7 + 1)
                       .bandjoin(noise(sw, sh, 55, 128, seed * 7 + 2))
                       .bandjoin(noise(sw, sh, 55, 128, seed * 7 + 3))
                       .resize(block, VImage::option()->set("kernel", VIPS_KERNEL_CUBIC))
                       .crop(block, block, width, height);
    VImage grain = noise(width, height, 6, 0, seed * 7 + 4);
    return (blobs + grain).cast(VIPS_FORMAT_UCHAR).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

int MakePhotos(const fs::path& folder, int count, int width, int height) {
    using vips::VImage;
    // Seven is the smallest count that holds the three originals and their four copies.
    if (count < 7 || width < 16 || height < 16) {
        std::fprintf(stderr, "--make-photos needs at least 7 photos of 16 x 16\n");
        return 2;
    }
    fs::create_directories(folder);
    auto path = [&](const std::string& name) { return (folder / name).string(); };
    // The originals of the three sets are photos 0, 1 and 2; their copies make up the count.
    const int originals = count - 4;
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i; (i = next++) < originals;) {
                char name[32];
                std::snprintf(name, sizeof name, "photo%02d.jpg", i);
                VImage photo = Photo(width, height, i + 1);
                photo.write_to_file(path(name).c_str(), VImage::option()->set("Q", 88));
                // Makes a new option object for every save, because the libvips C++ calls take
                // ownership of the one they receive and delete it.
                auto q = [](int quality) { return VImage::option()->set("Q", quality); };
                if (i == 0) {
                    photo.resize(0.5).write_to_file(path("photo00-half.jpg").c_str(), q(90));
                    photo.write_to_file(path("photo00-q55.jpg").c_str(), q(55));
                } else if (i == 1) {
                    photo.write_to_file(path("photo01-q60.jpg").c_str(), q(60));
                } else if (i == 2) {
                    photo.resize(0.75).write_to_file(path("photo02-three-quarters.jpg").c_str(), q(70));
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    std::ofstream sets(folder / "expected_sets.txt", std::ios::trunc);
    // Written in byte order by hand: '-' sorts before '.', so photo00-half.jpg and photo00-q55.jpg
    // come before photo00.jpg. Renaming a copy means checking this order again.
    sets << path("photo00-half.jpg") << '\t' << path("photo00-q55.jpg") << '\t' << path("photo00.jpg") << '\n'
         << path("photo01-q60.jpg") << '\t' << path("photo01.jpg") << '\n'
         << path("photo02-three-quarters.jpg") << '\t' << path("photo02.jpg") << '\n';
    std::printf("%d photos of %d x %d in %s\n", count, width, height, folder.c_str());
    // The stream's state decides the exit code, so a list that could not be opened for writing
    // gives 1 although the photos exist.
    return sets ? 0 : 1;
}

// The directory iterator holds a descriptor of its own while counting. It is included in both the
// before and the after figure, so the difference is unaffected.
std::size_t OpenDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// The first three fields of /proc/loadavg are the averages over 1, 5 and 15 minutes; the rest of
// the line is left unread.
std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// A coroutine that hands the files to the scan one after another, awaiting each check before the
// next begins. Both parameters are references, so the scan and the paths must outlive the returned
// task.
Platform::Task<void> Walk(Services::AppearanceScan& scan, const std::vector<std::string>& paths) {
    for (const auto& path : paths) {
        auto status = Platform::Storage::ReadItemStatus(path);
        auto file = std::make_shared<Platform::Storage::StorageFile>(path, status, true);
        auto check = scan.CheckFilesBySimilarity(file, status.Size, "bench");
        co_await check;
    }
    // The measures still pending after the last path are awaited here, so the task does not
    // complete before they do.
    auto rest = scan.CompletePendingMeasures();
    co_await rest;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--make-photos") {
        if (argc != 6) {
            std::fprintf(stderr, "usage: velmora-appearance-bench --make-photos FOLDER COUNT WIDTH HEIGHT\n");
            return 2;
        }
        // libvips has to be started before the first image call, and here that is before
        // MakePhotos starts its threads.
        Services::Operations::VipsImaging::EnsureStarted();
        return MakePhotos(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    }
    const int count = argc > 1 ? std::atoi(argv[1]) : 500;
    const int width = argc > 2 ? std::atoi(argv[2]) : 1600;
    const int height = argc > 3 ? std::atoi(argv[3]) : 1200;
    const fs::path folder = argc > 4 ? fs::path(argv[4]) : fs::temp_directory_path() / "velmora-appearance-bench";
    fs::create_directories(folder);
    Services::Operations::VipsImaging::EnsureStarted();

    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) paths.push_back((folder / ("photo" + std::to_string(i) + ".jpg")).string());
    // Generation has its own clock and is reported on its own, so it never counts towards the
    // scan's rate.
    const auto genStart = Clock::now();
    Generate(paths, width, height);
    std::uintmax_t bytes = 0;
    for (const auto& p : paths) bytes += fs::file_size(p);
    std::printf("images: %d of %d x %d JPEG, %.0f KB on average (ready in %.1f s)\n", count, width, height,
                bytes / 1024.0 / count, std::chrono::duration<double>(Clock::now() - genStart).count());

    // The dispatcher is made current before the walk starts. Its queue is run by this thread, in
    // the RunUntilIdle call below.
    auto dispatcher = std::make_shared<Platform::ManualDispatcher>();
    Platform::Dispatcher::SetCurrent(dispatcher);
    Platform::ServiceCollection services;
    services.AddSingleton<Interfaces::Core::IImageIOService, Services::IO::SkiaImageIOService>();
    services.AddSingleton<Interfaces::Core::IImageOperations, Services::Operations::SkiaImageOperations>();
    services.AddSingleton<Interfaces::Core::IImageMath, Services::Operations::SkiaImageMathOperations>();
    // Configured before the scan is constructed and loads its services. The single-thread
    // measurement does not depend on this, as it passes its own objects to Measure.
    Platform::Ioc::Default().ConfigureServices(services.BuildServiceProvider());

    // One image alone, on one thread, for the cost per image.
    {
        Services::IO::SkiaImageIOService io;
        Services::Operations::SkiaImageOperations operations;
        Services::Operations::SkiaImageMathOperations math;
        const auto start = Clock::now();
        // At most the first 20 images are used, and the time is divided by the number really
        // measured: 600 ms for 20 images prints 30.0 ms.
        const int n = std::min(count, 20);
        for (int i = 0; i < n; ++i) Services::AppearanceScan::Measure(io, operations, math, "x", paths[i], {}, 0, "t");
        std::printf("one thread: %.1f ms per image\n",
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count() / n);
    }

    // Counted after the single-thread part, so the comparison at the end shows only what changed
    // during the scan.
    const std::size_t descriptorsBefore = OpenDescriptors();
    std::printf("load average before: %s; %u worker threads, %zu measures at once\n", LoadAverage().c_str(),
                Platform::WorkerPool::ThreadCount(), Services::AppearanceScan::MaxPendingMeasures());
    Services::AppearanceScan scan;
    scan.LoadImageCoreSearchServices();
    const auto start = Clock::now();
    auto walk = Walk(scan, paths);
    // Must come before Result: this thread runs the queued continuations of the walk, so it has to
    // work through them before asking for the outcome.
    dispatcher->RunUntilIdle();
    walk.Result();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("appearance scan: %zu images measured in %.2f s = %.0f images per second\n",
                scan.ImagesDataList().size(), seconds, scan.ImagesDataList().size() / seconds);
    std::printf("load average after: %s; open descriptors %zu before, %zu after\n", LoadAverage().c_str(),
                descriptorsBefore, OpenDescriptors());
    // Succeeds only when the scan holds as many records as there are paths, so a run that leaves
    // out an image exits with 1 even though its rate was printed.
    return scan.ImagesDataList().size() == paths.size() ? 0 : 1;
}
