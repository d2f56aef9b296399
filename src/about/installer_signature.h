#pragma once
// Detached Ed25519 signatures of release files (libsodium). A release file F is served with
// "F.sig" beside it: the 64 raw bytes of crypto_sign_detached over F's bytes. Keys are kept
// as base64 text (standard alphabet, with padding): 32 bytes public, 64 bytes secret.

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
