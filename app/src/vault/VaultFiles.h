#pragma once
// File operations of the key vault and the device key store: whole-file writes that are private
// (mode 0600) from the first byte and atomic, moves that never overwrite, and reads. Failures are
// raised as PlatformError in kPosixErrorDomain with the errno value as code.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace orvanta::files {

// Whether something (a file, a folder, a link) has this name; links are not followed.
bool exists(const std::filesystem::path &path) noexcept;

// Whether two names are links to one and the same file; links are not followed.
bool sameFile(const std::filesystem::path &a, const std::filesystem::path &b) noexcept;

// Creates the folder and any missing parents with mode 0700; existing folders stay as they are.
// Returns whether the folder exists afterwards.
bool ensureDir(const std::filesystem::path &dir) noexcept;

// Writes the whole content under a new name in the same folder: an exclusive temporary file with
// mode 0600, written, flushed to disk, renamed over the target, then the folder flushed.
void writeAtomic(const std::filesystem::path &target, std::span<const std::uint8_t> content);

// Writes the whole content as a new file: like writeAtomic, except that the last step does not
// replace anything, so it fails with EEXIST when `target` exists by then.
void writeNew(const std::filesystem::path &target, std::span<const std::uint8_t> content);

// Whether `name` is the name of the temporary file under which writeAtomic and writeNew write the
// content of the file named `target` before it takes that name: ".", `target`, ".tmp-" and twelve
// lower-case hexadecimal digits. A process that ends during the write leaves it behind.
bool isTemporaryName(std::string_view name, std::string_view target) noexcept;

// Deletes the regular files of the folder `dir` whose names `leftover` accepts (links, folders and
// anything else stay, whatever their names), each as `remove` does. Never fails: a file that
// cannot be deleted stays.
void removeLeftovers(const std::filesystem::path &dir,
                     const std::function<bool(std::string_view name)> &leftover) noexcept;

// Renames `from` to `to`, failing with EEXIST when `to` already exists.
void moveNoReplace(const std::filesystem::path &from, const std::filesystem::path &to);

// Renames `from` over `to` in one step: `to` always names either its old file or the new one.
void replace(const std::filesystem::path &from, const std::filesystem::path &to);

// Deletes a file.
void remove(const std::filesystem::path &path);

// Reads a whole regular file of at most `maxBytes` bytes. Links are not followed and nothing
// waits: a link, a FIFO, a folder or a device at `path` fails with EINVAL, a larger file with
// EFBIG.
std::vector<std::uint8_t> read(const std::filesystem::path &path, std::size_t maxBytes);

// Sets a file's permission bits; returns whether that worked.
bool setMode(const std::filesystem::path &path, unsigned mode) noexcept;

// An exclusive lock on a folder (flock on the folder itself), held until destroyed, between
// threads and processes alike. Waits for the lock; raises when the folder cannot be opened.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path &dir);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int fd_ = -1;
};

// An exclusive lock on a file of its own (flock), taken only when it is free, between threads and
// processes alike, and held until destroyed. The file is made with mode 0600 when missing and is
// never followed as a link; it stays when the lock goes. Raises when the file cannot be opened.
class TryFileLock {
public:
    explicit TryFileLock(const std::filesystem::path &file);
    ~TryFileLock();
    TryFileLock(const TryFileLock &) = delete;
    TryFileLock &operator=(const TryFileLock &) = delete;

    // Whether this object holds the lock (false: someone else held it).
    bool locked() const noexcept { return locked_; }

private:
    int fd_ = -1;
    bool locked_ = false;
};

// For tests: called before and after every write, move, replace and delete made through these
// functions. A hook that throws makes that operation fail with its exception: thrown at `before`,
// nothing happened; thrown at `after`, the operation took effect and then reported a failure.
enum class Op { write, move, replace, remove };
enum class Phase { before, after };
using FaultHook = std::function<void(Op, Phase, const std::filesystem::path &)>;
void setFaultHook(FaultHook hook);

} // namespace orvanta::files
