/*
 * Signs content in memory and checks the verdicts on it: Valid, Invalid for a well-formed
 * signature that does not match, Malformed for one of the wrong length, BadKey for an unusable
 * public key. The fixture reads a fixed key pair and prepares the signing code before a test body
 * runs. VerifySignature() takes the content whole, while StreamingVerifier takes it through
 * Start(), then Update() for the parts, then Finish(), and is compared with libsodium.
 */
#include "about/installer_signature.h"
#include "common/atomic_file.h"
#include "test_keys.h"

#include <gtest/gtest.h>
#include <sodium.h>

namespace kt::about {
namespace {

using testing::TestKey;

class InstallerSignature : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(InitSignatures()); }
    // These members are filled when the fixture is constructed, before SetUp(), so they must not
    // depend on InitSignatures().
    const std::string publicKey = TestKey("test-release.pub");
    const std::string secretKey = TestKey("test-release.key");
    const std::string installer =
        std::string("!<arch>\ndebian-binary   ") + std::string(4096, '\x5A');
};

TEST_F(InstallerSignature, OnlyTheUntouchedFileUnderTheMakersKeyPasses) {
    const auto signature = SignContent(installer, secretKey);
    ASSERT_TRUE(signature);
    ASSERT_EQ(signature->size(), kSignatureSize);
    EXPECT_EQ(VerifySignature(installer, *signature, publicKey), SignatureCheck::Valid);

    std::string tampered = installer;
    // Byte 100 lies beyond the 24 characters of the header, in the filler; one flipped bit there
    // has to be enough.
    tampered[100] ^= 0x01;
    EXPECT_EQ(VerifySignature(tampered, *signature, publicKey), SignatureCheck::Invalid);
    EXPECT_EQ(VerifySignature(installer + "x", *signature, publicKey), SignatureCheck::Invalid);

    const SigningKeys other = GenerateSigningKeys();
    EXPECT_EQ(VerifySignature(installer, *signature, other.publicKeyBase64),
              SignatureCheck::Invalid);
    EXPECT_EQ(VerifySignature(installer, *SignContent(installer, other.secretKeyBase64), publicKey),
              SignatureCheck::Invalid);
}

TEST_F(InstallerSignature, MalformedSignaturesAndKeysAreToldApart) {
    const std::string signature = *SignContent(installer, secretKey);
    EXPECT_EQ(VerifySignature(installer, signature.substr(0, 63), publicKey),
              SignatureCheck::Malformed);
    EXPECT_EQ(VerifySignature(installer, "", publicKey), SignatureCheck::Malformed);
    // The signature is raw bytes, so a line end counts as a 65th byte and is not trimmed.
    EXPECT_EQ(VerifySignature(installer, signature + "\n", publicKey), SignatureCheck::Malformed);
    // The first 40 of the public key's 44 base64 characters decode to 30 bytes instead of 32.
    for (const std::string& key :
         {std::string(), std::string("not base64!"), publicKey.substr(0, 40), secretKey})
        EXPECT_EQ(VerifySignature(installer, signature, key), SignatureCheck::BadKey) << key;
    EXPECT_FALSE(SignContent(installer, "short"));
}

TEST_F(InstallerSignature, ContentInPartsIsCheckedAsLibsodiumChecksItWhole) {
    // Fed in uneven parts, the check agrees with libsodium's own one-shot check for each
    // untouched and each altered signature.
    const SigningKeys keys = GenerateSigningKeys();
    unsigned char rawKey[crypto_sign_PUBLICKEYBYTES];
    ASSERT_EQ(sodium_base642bin(rawKey, sizeof rawKey, keys.publicKeyBase64.data(),
                                keys.publicKeyBase64.size(), nullptr, nullptr, nullptr,
                                sodium_base64_VARIANT_ORIGINAL),
              0);
    for (std::size_t length : {0u, 1u, 63u, 4097u, 70000u}) {
        std::string content(length, '\0');
        randombytes_buf(content.data(), content.size());
        const std::string signature = *SignContent(content, keys.secretKeyBase64);
        // -1 leaves the signature untouched; then bytes 8, 17 and 26 of its first half and 35, 44,
        // 53 and 62 of its second are altered in turn.
        for (int flip = -1; flip < 64; flip += 9) {
            std::string tried = signature;
            if (flip >= 0) tried[flip] ^= 0x04;
            const bool libsodium =
                crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(tried.data()),
                                            reinterpret_cast<const unsigned char*>(content.data()),
                                            content.size(), rawKey) == 0;
            StreamingVerifier verifier;
            // Start() answers Valid for an altered signature too, since its length is right; the
            // verdict on the content comes from Finish().
            ASSERT_EQ(verifier.Start(tried, keys.publicKeyBase64), SignatureCheck::Valid);
            // The steps grow as 1, 4, 13, 40, so 63 bytes go in as 1, 4, 13, 40 and 5. Empty
            // content gets no Update() at all.
            for (std::size_t at = 0, step = 1; at < content.size(); at += step, step = step * 3 + 1)
                verifier.Update(std::string_view(content).substr(at, step));
            EXPECT_EQ(verifier.Finish() == SignatureCheck::Valid, libsodium)
                << "length " << length << ", flipped byte " << flip;
            // Agreement alone would also hold if both refused everything.
            EXPECT_EQ(libsodium, flip < 0);
        }
    }
}

TEST_F(InstallerSignature, AnUnreducedScalarOrAKeyOffTheCurveIsRefused) {
    std::string signature = *SignContent(installer, secretKey);
    // S + L verifies in a naive implementation of the equation; it is not a signature.
    static const unsigned char kOrder[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58,
                                             0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
                                             0,    0,    0,    0,    0,    0,    0,    0,
                                             0,    0,    0,    0,    0,    0,    0,    0x10};
    unsigned carry = 0;
    for (int i = 0; i < 32; ++i) {
        // S is the second half, lowest byte first, so the carry runs upward: a sum of 0x1ed stores
        // 0xed and carries 1. The cast keeps bytes from 0x80 up from counting as negative where
        // char is signed.
        const unsigned sum = static_cast<unsigned char>(signature[32 + i]) + kOrder[i] + carry;
        signature[32 + i] = static_cast<char>(sum & 0xff);
        carry = sum >> 8;
    }
    EXPECT_EQ(VerifySignature(installer, signature, publicKey), SignatureCheck::Invalid);
    EXPECT_EQ(VerifySignature(installer, signature, std::string(43, 'A') + "="),
              SignatureCheck::BadKey);
}

} // namespace
} // namespace kt::about
