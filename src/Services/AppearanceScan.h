#pragma once
#include "Interfaces/Core/IImageIOService.h"
#include "Interfaces/Core/IImageMath.h"
#include "Interfaces/Core/IImageOperations.h"
#include "Interfaces/IFileStorageContextService.h"
#include "Platform/Async/Task.h"
#include "Platform/Storage/StorageFile.h"
#include "Services/ImageData.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Velmora::Services {

// The appearance criterion of image scans: measures every image file the walk hands over
// and, once the walk has ended, groups the measured images by appearance and stores every
// member of every group as a duplicate record whose SimHash is the group's identifier.
//
// Images are decoded and measured on worker threads, several at a time. The records are
// kept in the order in which the files were handed over, and failures are reported in that
// order too, each through the file-failure handler.
class AppearanceScan {
public:
    using Group = std::vector<ImageData>;
    using FileFailureHandler = std::function<void(const std::shared_ptr<Platform::Storage::StorageFile>& file,
                                                  std::uint64_t fileSize, const std::string& token,
                                                  std::exception_ptr error)>;

    AppearanceScan();
    ~AppearanceScan();
    AppearanceScan(const AppearanceScan&) = delete;
    AppearanceScan& operator=(const AppearanceScan&) = delete;

    // Starts a new appearance scan: an empty record list and the three image services
    // resolved through the service locator. Logs and throws when one is not registered.
    void LoadImageCoreSearchServices();

    // The storage the grouped records go to: the one the scan was set up with. Without one,
    // the file storage registered in the service locator is used.
    void SetFileStorageContextService(std::shared_ptr<Interfaces::IFileStorageContextService> storage);

    // Called for a file whose measuring failed (it then takes no part in the grouping).
    // Without a handler the file's path is logged as information and the failure as error.
    void SetFileFailureHandler(FileFailureHandler handler);

    // Queues the file for measuring and returns once there is room for the next one; the
    // record is appended to ImagesDataList when the file and all before it are measured.
    Platform::Task<void> CheckFilesBySimilarity(std::shared_ptr<Platform::Storage::StorageFile> file,
                                                std::uint64_t file_size, std::string token);
    // Completes when every queued file has been measured (or has failed).
    Platform::Task<void> CompletePendingMeasures();
    // Waits for the pending measures, groups the records with tolerances 10 and 5, hands
    // every grouped record to the file storage in one AddFiles call and empties the list.
    Platform::Task<void> ProcessGroupedSimilarImageFiles();

    // Two-phase grouping: phase one's groups of two or more, then phase two's components
    // of phase one's singletons. Members carry their group's identifier in SimHash. The
    // comparisons use the resolved IImageMath (a SkiaImageMathOperations before any is).
    std::vector<Group> GroupFinal(const std::vector<ImageData>& samples, std::int32_t tol, std::int32_t rmsTol);
    // Links images of equal Height whose measures all agree, or whose hashes are very close.
    std::vector<Group> GroupByPhaseOne(const std::vector<ImageData>& samples, std::int32_t tol,
                                       std::int32_t rmsTol);
    // A bucket per distinct Height, in order of first appearance, members in input order.
    std::vector<Group> GroupByHeight(const std::vector<ImageData>& samples);

    // The measures of one file, taken on the calling thread; nothing when no bitmap results.
    // Thread-safe.
    static std::optional<ImageData> Measure(Interfaces::Core::IImageIOService& io, Interfaces::Core::IImageOperations& operations,
                             Interfaces::Core::IImageMath& math, const std::string& name, const std::string& path,
                             const Platform::DateTimeOffset& created, std::uint64_t fileSize,
                             const std::string& token);

    // The measures taken on the grey copy: the corner and centre means, the deltas and the
    // perceptual hash.
    static void MeasureGray(Interfaces::Core::IImageMath& math, const Interfaces::Core::Bitmap& gray, ImageData& data);

    // "MMMM dd, yyyy - hh:mm tt" of the stamp's own clock time, invariant culture.
    static std::string CreatedDateText(const Platform::DateTimeOffset& stamp);

    // A new group identifier: a random version-4 GUID hashed to 32 bits.
    static std::uint64_t NewGroupIdentifier();

    const std::vector<ImageData>& ImagesDataList() const;
    // How many files may be queued or measuring at once.
    static std::size_t MaxPendingMeasures();

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace Velmora::Services
