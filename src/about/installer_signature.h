#pragma once
// Detached Ed25519 signatures of release files (libsodium). A release file F is served with
// "F.sig" beside it: the 64 raw bytes of crypto_sign_detached over F's bytes. Keys are kept
// as base64 text (standard alphabet, with padding): 32 bytes public, 64 bytes secret.

#include <sodium.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kt::about {

constexpr std::size_t kSignatureSize = 64; // [bytes]

enum class SignatureCheck {
    Valid,
    Malformed, // not 64 bytes
    BadKey,    // the configured public key is not a base64 Ed25519 key
    Invalid,   // not made by the secret half of the key, or the file was changed
};

// True when libsodium could be set up; every function below needs it.
bool InitSignatures();

SignatureCheck VerifySignature(std::string_view content, std::string_view signature,
                               std::string_view publicKeyBase64);

// The same check over content that arrives in parts, so that a large file is never held
// whole: the signature comes first, the content piece by piece, the verdict at the end.
// Accepts exactly the signatures that VerifySignature accepts from an honest signer.
class StreamingVerifier {
public:
    // Valid when the check can start; otherwise why it cannot (Malformed, BadKey).
    SignatureCheck Start(std::string_view signature, std::string_view publicKeyBase64);
    void Update(std::string_view part);
    SignatureCheck Finish();

private:
    crypto_hash_sha512_state hash_{};
    std::array<unsigned char, crypto_sign_BYTES> signature_{};
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key_{};
    bool started_ = false;
};
// Why a check failed, in words for the user.
std::string SignatureCheckText(SignatureCheck check);

struct SigningKeys {
    std::string publicKeyBase64;
    std::string secretKeyBase64;
};
SigningKeys GenerateSigningKeys();
// The 64 signature bytes, or nothing when the secret key cannot be read.
std::optional<std::string> SignContent(std::string_view content, std::string_view secretKeyBase64);

} // namespace kt::about
