/*
 * Checks the SHA-256 and RIPEMD-160 digests against known vectors, and checks the composed double
 * SHA-256 and hash160. It also checks that a copied Sha256 state carries on independently of the
 * one it was copied from.
 */
#include "lib/hash.h"

#include <gtest/gtest.h>

#include <string>

using namespace wallet;

namespace {

// Builds the million-character input for the long vectors.
std::string repeat(char c, std::size_t n)
{
    return std::string(n, c);
}

} // namespace

// Covers the empty input, short inputs, and the long input that spans many blocks.
TEST(Hash, Sha256ReferenceVectors)
{
    // FIPS 180-4 examples and the million-a message.
    struct Case {
        std::string input;
        const char *digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {repeat('a', 1'000'000),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // Each digest is compared as hex text.
    for (const Case &c : cases)
        EXPECT_EQ(toHex(sha256(view(c.input))), c.digest);
}

TEST(Hash, Ripemd160ReferenceVectors)
{
    // From the RIPEMD-160 authors' test set.
    struct Case {
        std::string input;
        const char *digest;
    } cases[] = {
        {"", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
        {"a", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
        {"abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        {"message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
        {repeat('a', 1'000'000), "52783243c1697bdbe16d37f97f68f08325dc1528"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toHex(ripemd160(view(c.input))), c.digest);
}

TEST(Hash, DoubleSha256AndHash160)
{
    std::string abc = "abc";
    EXPECT_EQ(toHex(sha256d(view(abc))),
              "4f8b42c22dd3729b519ba6f68d2da7cc5b2d606d05daed5ad5128cc03e6c6358");
    // The compressed public key of the secret key 1 and its well-known hash.
    auto pub = fromHex("0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798");
    EXPECT_EQ(toHex(hash160(*pub)), "751e76e8199196d454941c45d1b3a323f1433bd6");
}

TEST(Hash, IncrementalHashingWithCopiedStates)
{
    std::string text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    Sha256 prefix;
    // Ten bytes leave a partial block buffered in the state, so the copy must carry those buffered
    // bytes too.
    prefix.update(text.data(), 10);
    Sha256 copy = prefix;
    copy.update(text.data() + 10, text.size() - 10);
    // Updating the original after the copy has moved on shows that the two share no state.
    prefix.update(text.data() + 10, text.size() - 10);
    EXPECT_EQ(copy.finish(), sha256(view(text)));
    EXPECT_EQ(prefix.finish(), sha256(view(text)));
}
