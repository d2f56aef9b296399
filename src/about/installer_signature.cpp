/*
 * Checks and makes Ed25519 signatures with libsodium, with keys carried as base64 text. A verifier
 * is started with signature and key, fed the content in order and finished once; the one-call
 * check runs the same three steps over content held whole. Start reports unusable input, and
 * Finish reports whether the content matches.
 */
#include "about/installer_signature.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kt::about {
namespace {

// The decoded length must be exactly `size` and the whole text must be used up, so a key that is
// cut short or followed by other characters gives nothing. Blanks and line ends are skipped.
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
    // The encoded length counts a terminating zero: 32 bytes need 44 characters and 45 places.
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
    // sodium_init returns 1 when the library is already initialised, so repeated calls succeed
    // too.
    return sodium_init() >= 0;
}

SignatureCheck VerifySignature(std::string_view content, std::string_view signature,
                               std::string_view publicKeyBase64) {
    StreamingVerifier verifier;
    const SignatureCheck start = verifier.Start(signature, publicKeyBase64);
    if (start != SignatureCheck::Valid) return start;
    verifier.Update(content);
    return verifier.Finish();
}

// libsodium verifies a detached Ed25519 signature only over content held whole. The check
// below is the same equation, S·B = R + H(R‖A‖M)·A, from libsodium's group operations, with
// the hash fed as the content arrives. R and A must lie in the prime-order subgroup and S
// must be reduced, which every signature made by crypto_sign_detached satisfies; the check
// is therefore exact, with no cofactor ambiguity.
SignatureCheck StreamingVerifier::Start(std::string_view signature,
                                        std::string_view publicKeyBase64) {
    // Cleared first, so a failed start cannot leave an earlier check running; Update then does
    // nothing and Finish answers Invalid.
    started_ = false;
    if (signature.size() != crypto_sign_BYTES) return SignatureCheck::Malformed;
    const auto key = fromBase64(publicKeyBase64, crypto_sign_PUBLICKEYBYTES);
    // Besides decoding, the key must be a point on the curve in the main subgroup, or the equation
    // in Finish would not be exact.
    if (!key || crypto_core_ed25519_is_valid_point(key->data()) != 1) return SignatureCheck::BadKey;
    std::copy(key->begin(), key->end(), key_.begin());
    std::memcpy(signature_.data(), signature.data(), signature_.size());
    crypto_hash_sha512_init(&hash_);
    // The hash covers R, the key and then the content, in that order; any other order gives a
    // different digest and no signature would match.
    crypto_hash_sha512_update(&hash_, signature_.data(), 32); // R
    crypto_hash_sha512_update(&hash_, key_.data(), key_.size());
    started_ = true;
    return SignatureCheck::Valid;
}

void StreamingVerifier::Update(std::string_view part) {
    if (started_) crypto_hash_sha512_update(&hash_, asBytes(part), part.size());
}

SignatureCheck StreamingVerifier::Finish() {
    if (!started_) return SignatureCheck::Invalid;
    // Finalising uses up the hash state, so one start allows one result; a second Finish answers
    // Invalid.
    started_ = false;
    const unsigned char* r = signature_.data();
    const unsigned char* s = signature_.data() + 32;

    // The reduction takes 64 bytes, so S is widened with zeros above its 32 little-endian bytes.
    // If reducing changes it, S was not below the group order and is refused; otherwise S plus the
    // order would satisfy the equation as well.
    unsigned char wide[crypto_core_ed25519_NONREDUCEDSCALARBYTES] = {};
    std::memcpy(wide, s, 32);
    unsigned char reduced[crypto_core_ed25519_SCALARBYTES];
    crypto_core_ed25519_scalar_reduce(reduced, wide);
    if (sodium_memcmp(reduced, s, 32) != 0) return SignatureCheck::Invalid;
    if (crypto_core_ed25519_is_valid_point(r) != 1) return SignatureCheck::Invalid;

    unsigned char digest[crypto_hash_sha512_BYTES];
    crypto_hash_sha512_final(&hash_, digest);
    unsigned char h[crypto_core_ed25519_SCALARBYTES];
    // The 64-byte digest becomes a scalar modulo the group order, as the signer does it.
    crypto_core_ed25519_scalar_reduce(h, digest);

    unsigned char sB[crypto_core_ed25519_BYTES];
    unsigned char hA[crypto_core_ed25519_BYTES];
    unsigned char rhA[crypto_core_ed25519_BYTES];
    // The noclamp forms are needed because clamping would alter bits of S and h and break the
    // equation. A failure in any of the three operations counts as a mismatch.
    if (crypto_scalarmult_ed25519_base_noclamp(sB, s) != 0 ||
        crypto_scalarmult_ed25519_noclamp(hA, h, key_.data()) != 0 ||
        crypto_core_ed25519_add(rhA, r, hA) != 0)
        return SignatureCheck::Invalid;
    return sodium_memcmp(sB, rhA, sizeof sB) == 0 ? SignatureCheck::Valid : SignatureCheck::Invalid;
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
    // Reached only by a value outside the enumeration.
    return {};
}

SigningKeys GenerateSigningKeys() {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    SigningKeys keys{toBase64(publicKey, sizeof publicKey), toBase64(secretKey, sizeof secretKey)};
    // Wipes the raw secret key from the stack; its base64 copy lives on in the result, which the
    // caller must look after.
    sodium_memzero(secretKey, sizeof secretKey);
    return keys;
}

std::optional<std::string> SignContent(std::string_view content, std::string_view secretKeyBase64) {
    auto key = fromBase64(secretKeyBase64, crypto_sign_SECRETKEYBYTES);
    if (!key) return std::nullopt;
    std::string signature(crypto_sign_BYTES, '\0');
    // No length is asked for, since a detached signature has the fixed size reserved above.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         asBytes(content), content.size(), key->data());
    // The decoded key is wiped before its memory is released; the caller's base64 text is
    // untouched.
    sodium_memzero(key->data(), key->size());
    return signature;
}

} // namespace kt::about
