/*
 * Tests address decoding and encoding against published Base58Check vectors for both networks, and
 * the failure message that each bad address or key gives. It also covers WIF and hexadecimal key
 * parsing, the public keys of small secret keys, and fresh keys. failureOf runs a lambda and gives
 * the message it fails with, or "(no failure)" when it returns. Most tests compare that text
 * exactly, so both the messages and the order in which the checks run are part of what is tested.
 */
#include "lib/failure.h"
#include "lib/keys.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace wallet;
using namespace wallet::test;

namespace {

// Lower-case hex of the 32 secret bytes, used to compare keys as text.
std::string keyHex(const SecretKey &key)
{
    return toHex(ByteView(key.data(), key.size()));
}

// Dogecoin's public Base58Check test vectors (main network).
struct AddressVector {
    const char *text;
    // The hex of the 20-byte payload that the address must decode to.
    const char *hash;
    AddressKind kind;
};
constexpr AddressVector kAddresses[] = {
    {"DD4KSSuBJqcjuTcvUg1CgUKeurPUFeEZkE", "56d9b1d684d5abef32134ebc6883d75d3a53e9be",
     AddressKind::PayToPubkeyHash},
    {"DBjW6kna7rUPE4Mj9j4B3oK3xVA1SDHrdt", "485290865b407657e0aedbdbb4aa6618310af50d",
     AddressKind::PayToPubkeyHash},
    {"D77Z1nmgSZxJTmtN65n2MVF9yvLSB4MpiC", "15a585042e96300b5ad4f9d7c7c6cba2d56a0989",
     AddressKind::PayToPubkeyHash},
    {"DGYdw7jC17b9SappjsrAsaghhDTS8sV5Mx", "7d1d283ff32f3a425ea22d21032e1bca7d14efaa",
     AddressKind::PayToPubkeyHash},
    {"DExWunrSkF2P9NAzW4JpEeC38uC3z36cCk", "6bb106bf7cc3f80e5cfeb3eacdd8f7dd9201fa09",
     AddressKind::PayToPubkeyHash},
    {"DMYFDsuFamS4kogsiqxQRXK9diCfmJzNLh", "b3e2d3f49932081bd0a9936d0cc239aafed51a64",
     AddressKind::PayToPubkeyHash},
    {"DQJXChtyuN3aiU3W6pG4mgnykisHH5hqst", "d232b89955f8f77e27eea5b818c459aa8f8d364d",
     AddressKind::PayToPubkeyHash},
    {"A7HRQk3GFCW2QasvdZxXuYj8kkQK5QrYLs", "a2dd71f34fe73314d6e37c44035513f203aa400b",
     AddressKind::PayToScriptHash},
    {"A3RHoAQLPDSuBewbuvt5NMqEKasqs9ty3C", "7879ea0f1053bcbd4c60c88f922f76d27e622e1e",
     AddressKind::PayToScriptHash},
    {"9zYnVRaekPtdKBYuPw5QiBtv3NNrzD2LLW", "58fc66bf64b3c8d8accd80110bb6df6c13735937",
     AddressKind::PayToScriptHash},
    {"A3YUuiZjn3FzW2i6KqFVgHaN5r5fjvwEJ1", "79d61a4a63956139414b4e0698588cfb2c3466bf",
     AddressKind::PayToScriptHash},
    {"AFVkW8WgPP2rsTdAeyogFK9k8gXJ1LZwrb", "fcf36180b62ef220a182b1b246571bb2fce30ec8",
     AddressKind::PayToScriptHash},
    {"A2CUbyEtqGUjngAjxpGmM5Nwhrz72gh23v", "6b1566fa4c70a69df12bacc138efffd9b9cb0e72",
     AddressKind::PayToScriptHash},
    {"AD21pKoCWcrqrUW4oRv5xUaGwCfXhiyx6y", "e1c443feb1eede60962dc808899086f8dc589336",
     AddressKind::PayToScriptHash},
};

// A WIF text and the hex of the secret it holds.
struct KeyVector {
    const char *wif;
    const char *key;
};
constexpr KeyVector kCompressedKeys[] = {
    {"QP5rQxpaP8HHPEdCEqxTjiHGWRvsyPvzZJeJ9BCxpfT13FN9VesQ",
     "0e017cc6ad98c6646a1139114e8dcd9bf2537f3e0306a2f43dea03f91fea370a"},
    {"QVi86rdL3APa6TXXwPdRnKfqVfzGv6a993E5LeiHXaGGjE7cpah1",
     "d3b068bb594f19c1c70931d8aa19ab774147f946021737c988cafb51980f53fa"},
    {"QPyvGzBensKS63stwvzsxrqQafwdFtYYqqmDhuxySpY1jkEKZ6kr",
     "28ca745f92b0b9b2ca2b4ebe566b665b3fca522855482c840f457b2a6cef5535"},
    {"QUsNNw934sS8DjjTNKAkpZbN2RUFW1YaNz6PHYgkFMaj8uWhCuLc",
     "ba9bb7f48969e94301025313c298916b2913fb7eecefe98b9128ef4d87e40ea4"},
    {"QRy3VpfeQ9hynFuZe7wJ7aPUNTtFmLrXoWQDtUY7fkoFQsNDLiTu",
     "6403e70451390134f2bddbe5ecb33c5b264af292fcbf2cdd97deaac7e1e8f7ba"},
    {"QVDwi7RFwB1hL2upnnEBn1HjaTexNWSYtkYpdE1VhcY3n7faQ32D",
     "c531526045e4585f3893dfa6e6e6b71af4fa517ba280039b35667b60a95de9e2"},
};
// Uncompressed-key WIFs, each 51 characters long, which parseKey must refuse with a pointer to a
// compressed export.
constexpr const char *kUncompressedKeys[] = {
    "6K7a8wZW8A1oZxNd7wZz8PhgAAaDxybkzNpD1sGVvmSaBmc3Hg2",
    "6KVnGBP927t1rfowDpRcqYyE7WUX9w814iCNyYwtQEqKxEq8kBa",
    "6Jz9frVjB2g4F7tALvkt6yytWo5vQbLeGdvHPP3TRtZ8NDz7ayS",
    "6Kr2pQ4e9nGGZH8zYZMGWbeM4bft4L8efsg4jhN3rhMCJfB2Pkx",
    "6KaPu5s64YkVCz5n4oc5FEFVL6qVCh9a8Sdd6BYoE1SN2awEgb5",
    "6KWRvmWB1YXTp54zTKBPS4QUHbag7aP2CKkJ5eN7YqFcfFRjFaM",
};

// Dogecoin's invalid Base58Check test vectors: none is an address of the main network.
constexpr const char *kInvalid[] = {
    "",
    "x",
    "165HvYriTQNnozm88px2J5hKmB4Wwycd1M",
    "yK8xSYgnXHKs5udwKF3uqTpZrNTE7HWZGifphKzuJiYRh2Y5pR3dZKu2xtuV1Y5LDDCeFPTyhXR",
    "UQpH3cvaHwEFyn9u6tHCtU3raGNWoHaNF8QKRXNLBGuw8Dw88Ys6",
    "vZcW8uzE6kVMVLm4mbkyahYPKDYuXYd3XxH4TezbY3DzB9kQrc",
    "7Z5saJb5tvP4ydX5yJGt4qpqATfmHmHSc1Nr8wBBnyig6YMxGgQxxAZbo5ygENVTx9GRfCnY3DLoH",
    "98Z9uQyBv27apE8xML4GspBvY5wCUcbt8XnxfmWE9FKb6mswN3xSLbNnXTjNZUw8GKBZBE1fsJX",
    "8NyP4iLo94RPfaTPzGxarCCuYUwt2RfaUjV1JjCkgc4HMpPSqpu",
    "BSM3p66iQnGfAdyEUXtmgXzdjEgoFzH4tTU3H8wySeYbEZVAvoDb",
    "NWBGQo6RoqhkBnXiqjvtHECStXbZh5hd1j",
    "gAbSZEuT7fwPAdKFEJ4NrCejDPvaL8FH5v",
    "2fpC18uhHT9o5ECd681oxKYTm7VyiErJQWY",
    "7NzESvLc17Bxgz6WtTFeui6p7dgPqoS795vYeyCDfAUb8P4yg7v",
    "DgpdoCSmPFX2vYbbcPAdziL9Gc9h59jbjLy",
    "5ysjWCdFaMAZ4jYuN792YF4wC4ddKu3sCZd34o4MyD8HTkwygdF",
    "88DqzLKSbtrEZJEvFZieuugJFcMJM2dAPVPsh8MkZpC4wqSYFQW",
    "SWY9LwFiMKpzJzFJYEZrrWzUfYAEMc4AeMsKwYafwQ7yjjwDiU",
    "2MsLydsNxhohjtgP3m1w2dzZkVxwtopMjEt",
    "nms17EhoMPML21UwQir9A4ZU9bzPLh2ViHb",
    "5iCd9eKQX94TSCGQ744ZjfjaXPPxGiU7sTVW4FoxqMF1ZDwA5GZ",
};

} // namespace

TEST(Addresses, DecodePublicVectors)
{
    for (const AddressVector &v : kAddresses) {
        SCOPED_TRACE(v.text);
        // A default Versions decodes main-network addresses, and encoding the result must give
        // back the exact text.
        DecodedAddress d = decodeAddress(v.text, Versions{});
        EXPECT_EQ(toHex(d.hash), v.hash);
        EXPECT_EQ(d.kind, v.kind);
        EXPECT_EQ(encodeAddress(d, Versions{}), v.text);
    }
}

TEST(Addresses, TestNetworkVectorsNeedTheirVersions)
{
    // The first two versions are the pay-to-pubkey-hash and pay-to-script-hash versions, as the
    // decoded kinds below show.
    const Versions testnet{113, 196, 241};
    // A test-network address under the main-network versions is refused by its version byte.
    EXPECT_EQ(failureOf([] { decodeAddress("nhRsrUaxZou6sewjqaS37cJrMRJRgwVXdk", Versions{}); }),
              "address is for a different network");
    DecodedAddress p2pkh = decodeAddress("nhRsrUaxZou6sewjqaS37cJrMRJRgwVXdk", testnet);
    EXPECT_EQ(toHex(p2pkh.hash), "9131c29384f000c0d651660eefaf1717c8ca1855");
    EXPECT_EQ(p2pkh.kind, AddressKind::PayToPubkeyHash);
    DecodedAddress p2sh = decodeAddress("2MsvyG12kxxipe276Au4zKqvd2xdrBuHWb3", testnet);
    EXPECT_EQ(toHex(p2sh.hash), "078457e357c6c4d8736515d14482089dd2a1f9f8");
    EXPECT_EQ(p2sh.kind, AddressKind::PayToScriptHash);
    // Were both versions equal, pay-to-pubkey-hash wins.
    EXPECT_EQ(decodeAddress("A7HRQk3GFCW2QasvdZxXuYj8kkQK5QrYLs", Versions{22, 22, 158}).kind,
              AddressKind::PayToPubkeyHash);
}

TEST(Addresses, InvalidVectorsAreRefused)
{
    for (const char *text : kInvalid) {
        SCOPED_TRACE(text);
        // Only some failure is required here, since the messages differ from vector to vector.
        EXPECT_NE(failureOf([&] { decodeAddress(text, Versions{}); }), "(no failure)");
    }
}

TEST(Addresses, Faults)
{
    const std::string good = "DD4KSSuBJqcjuTcvUg1CgUKeurPUFeEZkE";
    std::string typo = good;
    // Swapping one character between a and b always changes it and stays inside base58, so only
    // the checksum catches it.
    typo[10] = typo[10] == 'a' ? 'b' : 'a';
    // A well-formed Base58Check text with version 0 and a zero hash, refused because of its
    // network.
    const std::string version0 = base58CheckEncode(0, Hash160{});
    // A space inside the text, the digit 0 and a non-ASCII letter each fall outside the base58
    // alphabet, while blanks alone trim to nothing and so count as too short.
    struct Case {
        std::string text;
        const char *message;
    } cases[] = {
        {version0, "address is for a different network"},
        {"QP5rQxpaP8HHPEdCEqxTjiHGWRvsyPvzZJeJ9BCxpfT13FN9VesQ", "not a pay-to-hash address"},
        {typo, "checksum mismatch: check for a typo"},
        {"DD4KSSuBJqcj uTcvUg1CgUKeurPUFeEZkE", "not base58"},
        {"DD4KSSuBJqcjuTcvUg1CgUKeurPUFeEZk0", "not base58"},
        {"DD4KSSuBJqcjuTcvUg1CgUKeurPUFe\xc3\xa9Z", "not base58"},
        {"1111", "too short"},
        {"", "too short"},
        {"   ", "too short"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(failureOf([&] { decodeAddress(c.text, Versions{}); }), c.message);
    }
    // White space around an address is ignored.
    EXPECT_EQ(toHex(decodeAddress(" \t" + good + "\xe2\x80\x83\n", Versions{}).hash),
              "56d9b1d684d5abef32134ebc6883d75d3a53e9be");
}

TEST(Addresses, EncodedForms)
{
    Hash160 h{};
    h.fill(0x5a);
    // Version 30 over a 20-byte hash gives 34 characters beginning with D.
    std::string p2pkh = base58CheckEncode(30, h);
    EXPECT_EQ(p2pkh.size(), 34u);
    EXPECT_EQ(p2pkh[0], 'D');
    // All-zero, middle and all-ones hashes bound the range of version 22, whose texts begin with 9
    // or A.
    for (std::uint8_t fill : {0x00, 0x5a, 0xff}) {
        h.fill(fill);
        char first = base58CheckEncode(22, h)[0];
        EXPECT_TRUE(first == '9' || first == 'A') << first;
    }
    // Each kind of output script wraps the hash in its own fixed bytes before and after it.
    EXPECT_EQ(toHex(outputScript(h, AddressKind::PayToScriptHash)), "a914" + toHex(h) + "87");
    EXPECT_EQ(toHex(outputScript(h, AddressKind::PayToPubkeyHash)), "76a914" + toHex(h) + "88ac");
}

TEST(Keys, CompressedWifVectors)
{
    for (const KeyVector &v : kCompressedKeys) {
        SCOPED_TRACE(v.wif);
        // parseKey gives the secret, and encodeWif with version 158 rebuilds the same 52-character
        // text.
        SecretKey key = parseKey(v.wif);
        EXPECT_EQ(keyHex(key), v.key);
        EXPECT_EQ(encodeWif(key, 158), v.wif);
        EXPECT_EQ(std::string(v.wif).size(), 52u);
        // The same secret as hexadecimal, in any letter case, with white space around it.
        std::string upper = v.key;
        for (char &c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The hex form is accepted in upper case and with blanks around it, both of which
        // keyFromHex alone refuses.
        EXPECT_EQ(keyHex(parseKey(" " + upper + "\n")), v.key);
    }
}

TEST(Keys, WifOfAnyNetworkGivesTheKey)
{
    // A test-network WIF: the version byte is not examined.
    const char *wif = "ckaDjxhDsVyZTHLUF7uoojCXVYcciUGeEk53VFzKUJsKUKhnbUnZ";
    SecretKey key = parseKey(wif);
    EXPECT_EQ(keyHex(key), "ae03398655b29f80badf1e6909e75ccf9bcdb6062e8886d0aca4b3d46a82aa83");
    // Re-encoding with the decoded version byte rather than 158 gives back the test-network text.
    EXPECT_EQ(encodeWif(key, base58CheckDecode(wif).version), wif);
}

TEST(Keys, ParseKeyFaults)
{
    std::string wif = kCompressedKeys[0].wif;
    std::string wifTypo = wif;
    wifTypo[20] = wifTypo[20] == 'a' ? 'b' : 'a';
    // The letter g is not hex but is base58, so this 64-character text is decoded as Base58Check
    // and fails its checksum.
    std::string hexWithBadChar(64, 'a');
    hexWithBadChar[5] = 'g';
    std::string hexWithZero(63, 'a');
    // The letter O is neither hex nor base58, so this text fails at the base58 step.
    hexWithZero += 'O';
    // The all-zero key and the key equal to n, one more than the largest key, are both out of
    // range.
    struct Case {
        std::string text;
        const char *message;
    } cases[] = {
        {kUncompressedKeys[0], "this is an uncompressed-key WIF; export a compressed one"},
        {kUncompressedKeys[3], "this is an uncompressed-key WIF; export a compressed one"},
        {kAddresses[0].text, "not a private key"},
        {std::string(64, '0'), "not a valid private key"},
        {"fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141",
         "not a valid private key"},
        {hexWithZero, "not base58"},
        {hexWithBadChar, "checksum mismatch: check for a typo"},
        {wifTypo, "checksum mismatch: check for a typo"},
        {"", "too short"},
        // A WIF whose payload marker is not 01.
        {base58CheckEncode(158, fromHex(std::string(64, '1') + "02").value()), "not a private key"},
        {base58CheckEncode(158, fromHex(std::string(64, '0') + "01").value()),
         "not a valid private key"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(failureOf([&] { parseKey(c.text); }), c.message);
    }
    EXPECT_EQ(std::string(kUncompressedKeys[0]).size(), 51u);
}

TEST(Keys, KeyFromHexFaults)
{
    // keyFromHex reports an odd length as not hex and any other length but 64 digits as the wrong
    // size. It trims nothing, so a surrounding blank or newline makes the text not hex.
    struct Case {
        std::string text;
        const char *message;
    } cases[] = {
        {std::string(66, 'a'), "a private key is 32 bytes"},
        {std::string(62, 'a'), "a private key is 32 bytes"},
        {"", "a private key is 32 bytes"},
        {std::string(63, 'a'), "key is not hex"},
        {" " + std::string(64, 'a'), "key is not hex"},
        {std::string(64, 'a') + "\n", "key is not hex"},
        {std::string(64, 'x'), "key is not hex"},
        {"fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141",
         "not a valid private key"},
        {std::string(64, '0'), "not a valid private key"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(failureOf([&] { keyFromHex(c.text); }), c.message);
    }
    // n - 1 is the largest key.
    EXPECT_EQ(
        keyHex(keyFromHex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364140")),
        "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140");
}

TEST(Keys, PublicKeyAndAddressOfKnownKeys)
{
    // Secret key 1: its public key is the generator point.
    SecretKey one = keyFromHex(std::string(63, '0') + "1");
    EXPECT_EQ(toHex(compressedPublicKey(one)),
              "0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798");
    // Its hash is the one the hash tests check for this public key, so the script's 20 hash bytes
    // match it.
    EXPECT_EQ(toHex(payToPubkeyHashScript(one)),
              "76a914751e76e8199196d454941c45d1b3a323f1433bd688ac");
    SecretKey three = keyFromHex(std::string(63, '0') + "3");
    EXPECT_EQ(toHex(compressedPublicKey(three)),
              "02f9308a019258c31049344f85f89d5229b531c845836f99b08601f113bce036f9");
    // Secret key 6: a point with an odd y.
    SecretKey six = keyFromHex(std::string(63, '0') + "6");
    // Prefix 03 marks an odd y, and 02 marks an even one.
    EXPECT_EQ(toHex(compressedPublicKey(six)),
              "03fff97bd5755eeea420453a14355235d382f6472f8568a18b2f057a1460297556");
}

// Two calls must give different secrets.
TEST(Keys, NewKeysAreValidAndDistinct)
{
    SecretKey a = newKey();
    SecretKey b = newKey();
    EXPECT_NE(keyHex(a), keyHex(b));
    // The hex round trip through keyFromHex shows that the new key is in range, since zero or n
    // and above would fail.
    EXPECT_EQ(keyHex(keyFromHex(keyHex(a))), keyHex(a));
}
