/*
 * Provides the folder and file primitives under the vault: writes that go through an exclusive,
 * flushed temporary file and a rename, moves that never replace, deletion, bounded reads of
 * regular files only, and flock-based folder and file locks. Each write, move, replace and remove
 * flushes the affected folder afterwards, so that the new names survive a crash. It also calls the
 * process-wide hook from setFaultHook before and after the change, so a throw from the hook stops
 * the operation at that point. System failures raise PlatformError in kPosixErrorDomain carrying
 * the errno value.
 */
#include "vault/VaultFiles.h"

#include "common/Hex.h"

#include "vault/PlatformError.h"
#include "vault/VaultCrypto.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta::files {

namespace fs = std::filesystem;

namespace {

std::mutex hookMutex;
FaultHook hook;

// The hook is copied under the lock and called outside it. A hook that itself calls setFaultHook
// therefore does not deadlock, and a replacement does not affect a call already running.
void runHook(Op op, Phase phase, const fs::path &path)
{
    FaultHook h;
    {
        std::lock_guard lock(hookMutex);
        h = hook;
    }
    if (h)
        h(op, phase, path);
}

// Only the file name goes into the message, not the full path.
[[noreturn]] void fail(const char *what, const fs::path &path, int err)
{
    std::string message = std::string("could not ") + what + " " + path.filename().string() + ": " +
                          std::strerror(err);
    throw PlatformError(kPosixErrorDomain, err, message);
}

// A bare name such as "x.bin" has an empty parent, so it becomes "." to let the folder be opened
// and flushed.
fs::path parentOf(const fs::path &path)
{
    fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// Makes a rename or a new name durable. Folders that cannot be flushed (EINVAL) are accepted.
void syncDir(const fs::path &dir)
{
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail("open the folder", dir, errno);
    int rc = ::fsync(fd);
    // errno is saved before close, which may change it.
    int err = errno;
    ::close(fd);
    if (rc != 0 && err != EINVAL)
        fail("flush the folder", dir, err);
}

// The random part of a temporary file's name: this many bytes, as twice as many hexadecimal digits.
constexpr std::size_t kSuffixBytes = 6;
constexpr std::string_view kTemporaryInfix = ".tmp-";

std::string randomSuffix()
{
    std::uint8_t bytes[kSuffixBytes];
    crypto::randomBytes(bytes);
    return plainHexString(bytes);
}

} // namespace

// An empty function removes the hook, because runHook skips empty ones.
void setFaultHook(FaultHook h)
{
    std::lock_guard lock(hookMutex);
    hook = std::move(h);
}

// lstat makes a dangling link count as existing.
bool exists(const fs::path &path) noexcept
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Compares the device and inode of the entries themselves, not of what links point to. The result
// is false when either entry is missing.
bool sameFile(const fs::path &a, const fs::path &b) noexcept
{
    struct stat sa, sb;
    return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool ensureDir(const fs::path &dir) noexcept
{
    try {
        fs::path partial;
        // Creates each missing component in turn and leaves existing folders with their mode.
        // EEXIST is also returned when a non-folder has that name, which the final stat with
        // S_ISDIR catches.
        for (const fs::path &part : dir) {
            partial /= part;
            if (part.empty() || part == "/")
                continue;
            if (::mkdir(partial.c_str(), 0700) == 0) {
                // The umask may have taken bits away; a new folder is exactly 0700.
                ::chmod(partial.c_str(), 0700);
            } else if (errno != EEXIST) {
                return false;
            }
        }
        struct stat st;
        return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    } catch (...) {
        // Path handling may throw (for example on allocation), and this keeps the function
        // noexcept.
        return false;
    }
}

namespace {

// Renames without replacing anything; returns 0 or the errno value. A file system without
// RENAME_NOREPLACE gets a hard link, which cannot overwrite either, and the old name is unlinked.
int renameNoReplace(const fs::path &from, const fs::path &to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    int err = errno;
    if (err != EINVAL && err != ENOSYS)
        return err;
    // link fails with EEXIST when `to` exists. If the old name cannot then be removed, the new
    // link is taken away, so only one name remains.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    if (::unlink(from.c_str()) != 0) {
        err = errno;
        ::unlink(to.c_str());
        return err;
    }
    return 0;
}

// Writes the content to a new exclusive temporary file with mode 0600 beside `target`, flushed to
// disk, and returns its name.
fs::path writeTemporary(const fs::path &target, std::span<const std::uint8_t> content)
{
    const fs::path dir = parentOf(target);
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // For target "device-key.bin", the name is ".device-key.bin.tmp-" followed by 12
        // hexadecimal digits. O_EXCL and O_NOFOLLOW refuse any existing entry or link, and a clash
        // only leads to a new suffix, up to 16 times.
        temp = dir /
               ("." + target.filename().string() + std::string(kTemporaryInfix) + randomSuffix());
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST)
            fail("write", target, errno);
    }
    if (fd < 0)
        fail("write", target, EEXIST);

    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        fail("write", target, err);
    };

    // Sets the mode exactly, whatever the umask removed at creation.
    if (::fchmod(fd, 0600) != 0)
        abandon(errno);
    std::size_t done = 0;
    while (done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            abandon(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    // Flushing the content before the rename means the target name never points at data that is
    // not yet on disk.
    if (::fsync(fd) != 0)
        abandon(errno);
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        fail("write", target, err);
    }
    return temp;
}

} // namespace

bool isTemporaryName(std::string_view name, std::string_view target) noexcept
{
    // The name length must be 1 + target + 5 + 12. For "device-key.bin" (14 characters), that is
    // 32.
    if (target.empty() ||
        name.size() != 1 + target.size() + kTemporaryInfix.size() + 2 * kSuffixBytes)
        return false;
    if (!name.starts_with('.') || name.substr(1, target.size()) != target ||
        name.substr(1 + target.size(), kTemporaryInfix.size()) != kTemporaryInfix)
        return false;
    return isLowerHex(name.substr(name.size() - 2 * kSuffixBytes));
}

void removeLeftovers(const fs::path &dir,
                     const std::function<bool(std::string_view name)> &leftover) noexcept
{
    // Names are gathered first and deleted after the scan, so the folder does not change during
    // iteration. A scan error stops quietly with what was found so far.
    std::vector<fs::path> found;
    try {
        std::error_code error;
        for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
            const fs::path path = it->path();
            struct stat st;
            // The entry itself, never what a link points to.
            if (leftover(path.filename().string()) && ::lstat(path.c_str(), &st) == 0 &&
                S_ISREG(st.st_mode))
                found.push_back(path);
        }
    } catch (...) {
        return;
    }
    for (const fs::path &path : found) {
        try {
            // Goes through files::remove, so the hook and the folder flush apply. A failure only
            // skips that file.
            files::remove(path);
        } catch (...) {
        }
    }
}

void writeAtomic(const fs::path &target, std::span<const std::uint8_t> content)
{
    runHook(Op::write, Phase::before, target);
    const fs::path temp = writeTemporary(target, content);
    // rename replaces an existing target in one step, so readers see either the old content or the
    // new, never a mix.
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        fail("write", target, err);
    }
    syncDir(parentOf(target));
    runHook(Op::write, Phase::after, target);
}

void writeNew(const fs::path &target, std::span<const std::uint8_t> content)
{
    runHook(Op::write, Phase::before, target);
    const fs::path temp = writeTemporary(target, content);
    // Fails with EEXIST when the target already exists, and the temporary file is then deleted.
    if (int err = renameNoReplace(temp, target); err != 0) {
        ::unlink(temp.c_str());
        fail("write", target, err);
    }
    syncDir(parentOf(target));
    runHook(Op::write, Phase::after, target);
}

void moveNoReplace(const fs::path &from, const fs::path &to)
{
    runHook(Op::move, Phase::before, from);
    if (int err = renameNoReplace(from, to); err != 0)
        fail("move", from, err);
    syncDir(parentOf(to));
    // The source folder is flushed too when it differs, so the removal of the old name is durable
    // as well.
    if (parentOf(from) != parentOf(to))
        syncDir(parentOf(from));
    runHook(Op::move, Phase::after, from);
}

void replace(const fs::path &from, const fs::path &to)
{
    runHook(Op::replace, Phase::before, from);
    // Overwrites `to`. Only the destination folder is flushed.
    if (::rename(from.c_str(), to.c_str()) != 0)
        fail("move", from, errno);
    syncDir(parentOf(to));
    runHook(Op::replace, Phase::after, from);
}

void remove(const fs::path &path)
{
    runHook(Op::remove, Phase::before, path);
    if (::unlink(path.c_str()) != 0)
        fail("delete", path, errno);
    syncDir(parentOf(path));
    runHook(Op::remove, Phase::after, path);
}

std::vector<std::uint8_t> read(const fs::path &path, std::size_t maxBytes)
{
    // Without following a link, and without waiting: opening a FIFO for reading would block until
    // a writer comes, and a device may block as well. Only a regular file is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    // ELOOP, which O_NOFOLLOW gives for a link, is reported as EINVAL, just like any other entry
    // that is not a regular file.
    if (fd < 0)
        fail("read", path, errno == ELOOP ? EINVAL : errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        fail("read", path, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        fail("read", path, EINVAL);
    }
    std::vector<std::uint8_t> out;
    std::uint8_t buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            ::close(fd);
            fail("read", path, err);
        }
        if (n == 0)
            break;
        // The limit is checked as data arrives, so an oversized file fails with EFBIG without
        // being read whole. A file of exactly maxBytes is accepted.
        if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            fail("read", path, EFBIG);
        }
        out.insert(out.end(), buffer, buffer + n);
    }
    ::close(fd);
    return out;
}

FolderLock::FolderLock(const fs::path &dir)
{
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        fail("lock the folder", dir, errno);
    // Blocks until the lock is exclusive. Because flock locks belong to each separate open, a
    // second FolderLock on the same folder blocks even in the same process.
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR)
            continue;
        int err = errno;
        ::close(fd_);
        fail("lock the folder", dir, err);
    }
}

FolderLock::~FolderLock()
{
    // Closing the only descriptor of this open file releases the lock.
    ::close(fd_);
}

TryFileLock::TryFileLock(const fs::path &file)
{
    // Creates the lock file (0600) if it is missing. The open and the lock never wait.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                 0600);
    if (fd_ < 0)
        fail("lock", file, errno == ELOOP ? EINVAL : errno);
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fail("lock", file, EINVAL);
    }
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        const int err = errno;
        // When another holder has the lock, the object is built with locked_ still false and the
        // descriptor kept open, and the destructor closes it.
        if (err == EWOULDBLOCK)
            return;
        ::close(fd_);
        fd_ = -1;
        fail("lock", file, err);
    }
    locked_ = true;
}

TryFileLock::~TryFileLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Reports failure as false instead of raising.
bool setMode(const fs::path &path, unsigned mode) noexcept
{
    return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

} // namespace orvanta::files
