#pragma once
#include <string>

namespace Velmora::Tests {

// Makes a file read-only for the test's process while it lives, also when the process runs
// as root (immutable flag).
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(std::string path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    // False when the file could not be made read-only here (the test should skip).
    bool ReadOnly() const { return !writable_; }

private:
    void SetImmutable(bool on);

    std::string path_;
    bool writable_ = true;
    bool immutable_ = false;
};

} // namespace Velmora::Tests
