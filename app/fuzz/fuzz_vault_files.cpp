// Feeds arbitrary bytes to the vault as its files: the wrapped key "wallet-key.bin", the
// secure-element key "enclave-wrap.bin" and the device key "device-key.bin". The input holds the
// three files in that order, each after its length as two big-endian bytes; a file whose length
// is cut off is absent, and a length past the end takes what is left.
//
// The vault is unlocked with nobody at the password prompt, so everything up to the prompt runs
// (reading, checking and decoding the three files) and the secret is never derived: no scrypt at
// a cost read from the input. An unlock must therefore end in VaultFailure and nothing else.
#include "vault/SecureElement.h"
#include "vault/VaultStore.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <stdlib.h>

using namespace orvanta;
namespace fs = std::filesystem;

namespace {

// A folder of the vault and one of the device key, removed when the run ends.
struct Folders {
    Folders()
    {
        std::string pattern = (fs::temp_directory_path() / "orvanta-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        fs::create_directory(root / "vault");
        fs::create_directory(root / "device");
        element = std::make_shared<SoftwareSecureElement>(root / "device", /* presence */ nullptr);
        SecureElement::install(element);
    }
    ~Folders()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
    std::shared_ptr<SoftwareSecureElement> element;
};

// The next file of the input, or none when its length is cut off.
std::optional<std::span<const std::uint8_t>> nextFile(std::span<const std::uint8_t> &rest)
{
    if (rest.size() < 2)
        return std::nullopt;
    const std::size_t length = std::min<std::size_t>(rest[0] << 8 | rest[1], rest.size() - 2);
    const auto file = rest.subspan(2, length);
    rest = rest.subspan(2 + length);
    return file;
}

void place(const fs::path &path, std::optional<std::span<const std::uint8_t>> content)
{
    std::error_code ignored;
    fs::remove(path, ignored);
    if (!content)
        return;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(content->data()),
              static_cast<std::streamsize>(content->size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const Folders folders;
    const VaultStore vault(folders.root / "vault");

    std::span<const std::uint8_t> rest(data, size);
    place(vault.file(VaultStore::kWalletKey), nextFile(rest));
    place(vault.file(VaultStore::kEnclaveWrap), nextFile(rest));
    place(folders.element->deviceKeyFile(), nextFile(rest));

    try {
        vault.load("fuzz");
    } catch (const VaultFailure &) {
        return 0;
    }
    std::fprintf(stderr, "the vault opened with nobody at the prompt\n");
    std::abort();
}
