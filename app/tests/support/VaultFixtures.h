#pragma once
// Shared pieces of the vault tests: a temporary folder, a scripted person at the password prompt,
// and a fixture that points a vault and a software secure element (with a cheap scrypt cost) at
// folders of their own.

#include "vault/SecureElement.h"
#include "vault/UserPresence.h"
#include "vault/VaultFiles.h"
#include "vault/VaultStore.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>

namespace vaulttest {

namespace fs = std::filesystem;
using orvanta::UserPresence;

class TempDir {
public:
    // A new folder in `parent`, the system's temporary folder unless told otherwise.
    explicit TempDir(const fs::path &parent = fs::temp_directory_path())
    {
        std::string pattern = (parent / "orvanta-vault-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const fs::path &path() const { return path_; }

private:
    fs::path path_;
};

// Stands for the person at the prompt: answers from a script, then with a default answer; records
// every request.
class ScriptedPresence final : public UserPresence {
public:
    struct Asked {
        Request request;
        std::string reason;
        std::thread::id thread;
    };

    static Answer approve(const std::string &password)
    {
        return {Outcome::approved, orvanta::securePassword(password)};
    }
    static Answer cancel() { return {Outcome::cancelled, {}}; }
    static Answer fail() { return {Outcome::failed, {}}; }

    explicit ScriptedPresence(std::string password) : fallback_(approve(password)) {}

    Answer ask(Request request, const std::string &reason) override
    {
        std::lock_guard lock(mutex_);
        asked_.push_back({request, reason, std::this_thread::get_id()});
        if (!script_.empty()) {
            Answer next = std::move(script_.front());
            script_.pop_front();
            return next;
        }
        return {fallback_.outcome, fallback_.password};
    }

    void then(Answer answer)
    {
        std::lock_guard lock(mutex_);
        script_.push_back(std::move(answer));
    }
    void setDefault(Answer answer)
    {
        std::lock_guard lock(mutex_);
        fallback_ = std::move(answer);
    }
    std::vector<Asked> asked()
    {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    std::size_t confirmations()
    {
        std::lock_guard lock(mutex_);
        std::size_t n = 0;
        for (const Asked &a : asked_)
            n += a.request == Request::confirm;
        return n;
    }
    void forget()
    {
        std::lock_guard lock(mutex_);
        asked_.clear();
    }

private:
    std::mutex mutex_;
    std::deque<Answer> script_;
    Answer fallback_;
    std::vector<Asked> asked_;
};

inline constexpr const char *kPassword = "correct horse battery staple";
// Cheap enough for many unlocks per test; the layout is the same as with the default cost.
inline constexpr orvanta::ScryptCost kTestCost{10, 8, 1};

inline constexpr const char *kSecretA =
    "3b1f6c0a9e4d2b7c8a5f0e1d3c2b4a69788796a5b4c3d2e1f00112233445566a";
inline constexpr const char *kSecretB =
    "a0b1c2d3e4f5061728394a5b6c7d8e9fa0b1c2d3e4f5061728394a5b6c7d8e9f";

inline std::vector<std::uint8_t> readBytes(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const fs::path &path, const std::vector<std::uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline unsigned modeOf(const fs::path &path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// One step of a file operation as the fault hook sees it: "move before wallet-key.bin".
inline std::string describeStep(orvanta::files::Op op, orvanta::files::Phase phase,
                                const fs::path &path)
{
    const char *ops[] = {"write", "move", "replace", "remove"};
    return std::string(ops[static_cast<int>(op)]) +
           (phase == orvanta::files::Phase::before ? " before " : " after ") +
           path.filename().string();
}

// Every file of a folder with its content (sub-folders are not descended into), but for the empty
// lock files through which the vault's users take turns.
inline std::map<std::string, std::vector<std::uint8_t>> snapshot(const fs::path &dir)
{
    std::map<std::string, std::vector<std::uint8_t>> out;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().filename() != "replacement.lock")
            out[entry.path().filename().string()] = readBytes(entry.path());
    return out;
}

inline std::vector<std::string> names(const fs::path &dir)
{
    std::vector<std::string> out;
    for (const auto &[name, content] : snapshot(dir))
        out.push_back(name);
    return out;
}

// The names in `dir` that match the regular expression `pattern` whole.
inline std::vector<std::string> matching(const fs::path &dir, const std::string &pattern)
{
    std::vector<std::string> out;
    const std::regex re(pattern);
    for (const std::string &name : names(dir))
        if (std::regex_match(name, re))
            out.push_back(name);
    return out;
}

// A vault in <tmp>/vault and a software secure element in <tmp>/device, installed as the one the
// vault uses, with a scripted person who knows the device password.
class VaultFixture : public ::testing::Test {
protected:
    VaultFixture() = default;
    // The folders in `parent`, the device key made with `cost`.
    VaultFixture(const fs::path &parent, orvanta::ScryptCost cost) : tmp(parent), scryptCost(cost)
    {
    }

    void SetUp() override
    {
        presence = std::make_shared<ScriptedPresence>(kPassword);
        element =
            std::make_shared<orvanta::SoftwareSecureElement>(deviceDir(), presence, scryptCost);
        orvanta::SecureElement::install(element);
    }

    fs::path vaultDir() const { return tmp.path() / "vault"; }
    fs::path deviceDir() const { return tmp.path() / "device"; }
    orvanta::VaultStore vault() const { return orvanta::VaultStore(vaultDir()); }
    fs::path at(const char *name) const { return vaultDir() / name; }

    // The failure kind an unlock raises, or none when it returned the key.
    static std::optional<orvanta::VaultFailure::Kind> loadFailure(const orvanta::VaultStore &store)
    {
        try {
            store.load("test");
            return std::nullopt;
        } catch (const orvanta::VaultFailure &f) {
            return f.kind();
        }
    }

    TempDir tmp;
    orvanta::ScryptCost scryptCost = kTestCost;
    std::shared_ptr<ScriptedPresence> presence;
    std::shared_ptr<orvanta::SoftwareSecureElement> element;
};

} // namespace vaulttest
