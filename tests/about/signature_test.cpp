#include "about/installer_signature.h"
#include "common/atomic_file.h"
#include "test_keys.h"

#include <gtest/gtest.h>

namespace kt::about {
namespace {

using testing::TestKey;

class InstallerSignature : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(InitSignatures()); }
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
    EXPECT_EQ(VerifySignature(installer, signature + "\n", publicKey), SignatureCheck::Malformed);
    for (const std::string& key :
         {std::string(), std::string("not base64!"), publicKey.substr(0, 40), secretKey})
        EXPECT_EQ(VerifySignature(installer, signature, key), SignatureCheck::BadKey) << key;
    EXPECT_FALSE(SignContent(installer, "short"));
}

} // namespace
} // namespace kt::about
