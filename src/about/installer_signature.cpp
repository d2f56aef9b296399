#include "about/installer_signature.h"

#include <sodium.h>

#include <vector>

namespace kt::about {
namespace {

std::optional<std::vector<unsigned char>> fromBase64(std::string_view text, std::size_t size) {
    std::vector<unsigned char> bytes(size);
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), " \t\r\n", &length,
                          &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size() || length != size)
        return std::nullopt;
    return bytes;
}

std::string toBase64(const unsigned char* bytes, std::size_t size) {
    std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    text.pop_back(); // the terminating zero
    return text;
}

const unsigned char* asBytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

} // namespace

bool InitSignatures() {
    return sodium_init() >= 0;
}

SignatureCheck VerifySignature(std::string_view content, std::string_view signature,
                               std::string_view publicKeyBase64) {
    if (signature.size() != crypto_sign_BYTES) return SignatureCheck::Malformed;
    const auto key = fromBase64(publicKeyBase64, crypto_sign_PUBLICKEYBYTES);
    if (!key) return SignatureCheck::BadKey;
    return crypto_sign_verify_detached(asBytes(signature), asBytes(content), content.size(),
                                       key->data()) == 0
               ? SignatureCheck::Valid
               : SignatureCheck::Invalid;
}

std::string SignatureCheckText(SignatureCheck check) {
    switch (check) {
    case SignatureCheck::Valid:
        return "the signature is valid";
    case SignatureCheck::Malformed:
        return "its signature file is not a signature";
    case SignatureCheck::BadKey:
        return "the maker's public key in the settings cannot be read";
    case SignatureCheck::Invalid:
        return "its signature does not match the maker's key";
    }
    return {};
}

SigningKeys GenerateSigningKeys() {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    SigningKeys keys{toBase64(publicKey, sizeof publicKey), toBase64(secretKey, sizeof secretKey)};
    sodium_memzero(secretKey, sizeof secretKey);
    return keys;
}

std::optional<std::string> SignContent(std::string_view content, std::string_view secretKeyBase64) {
    auto key = fromBase64(secretKeyBase64, crypto_sign_SECRETKEYBYTES);
    if (!key) return std::nullopt;
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         asBytes(content), content.size(), key->data());
    sodium_memzero(key->data(), key->size());
    return signature;
}

} // namespace kt::about
