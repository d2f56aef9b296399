// kt7200-sign: makes the release key pair and the detached signatures that the update
// check of the desktop program accepts. For maintainers; not installed.
//
//   kt7200-sign keygen SECRET_KEY_FILE   writes the secret key (mode 600), prints the public key
//   kt7200-sign sign SECRET_KEY_FILE FILE   writes FILE.sig
//   kt7200-sign verify PUBLIC_KEY FILE      checks FILE.sig against the base64 public key

#include "about/installer_signature.h"
#include "common/atomic_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace kt::about;

// Exit status 2 marks a wrong command line; a command that fails returns 1.
int usage() {
    std::cerr << "usage: kt7200-sign keygen SECRET_KEY_FILE\n"
                 "       kt7200-sign sign SECRET_KEY_FILE FILE\n"
                 "       kt7200-sign verify PUBLIC_KEY FILE\n";
    return 2;
}

bool readFile(const std::string& path, std::string& content) {
    std::string error;
    if (kt::common::ReadWholeFile(path, content, error)) return true;
    std::cerr << "kt7200-sign: " << error << "\n";
    return false;
}

int keygen(const std::string& secretFile) {
    if (std::filesystem::exists(secretFile)) {
        std::cerr << "kt7200-sign: " << secretFile << " exists; a key is never overwritten\n";
        return 1;
    }
    const SigningKeys keys = GenerateSigningKeys();
    // Files created under this mask start without permissions for group or others, even before
    // mode 600 is set below. The mask is process-wide, so it is put back before the result is
    // tested, on success and failure alike.
    const mode_t previous = umask(077);
    std::string error;
    const bool written =
        kt::common::WriteFileAtomically(secretFile, keys.secretKeyBase64 + "\n", error);
    umask(previous);
    if (!written) {
        std::cerr << "kt7200-sign: " << error << "\n";
        return 1;
    }
    std::filesystem::permissions(secretFile, std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_write);
    // The public key is not stored in a file of its own. Errors go to stderr, so stdout holds
    // nothing but the key.
    std::cout << keys.publicKeyBase64 << "\n";
    return 0;
}

int sign(const std::string& secretFile, const std::string& file) {
    std::string secret, content;
    if (!readFile(secretFile, secret) || !readFile(file, content)) return 1;
    // keygen ends the file with a newline that is not part of the base64 text; a "\r\n" is removed
    // as well. Spaces are left in place.
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r'))
        secret.pop_back();
    const auto signature = SignContent(content, secret);
    if (!signature) {
        std::cerr << "kt7200-sign: " << secretFile << " holds no secret key\n";
        return 1;
    }
    std::string error;
    // Written as raw bytes with no newline added: a 65th byte would make the signature Malformed.
    if (!kt::common::WriteFileAtomically(file + ".sig", *signature, error)) {
        std::cerr << "kt7200-sign: " << error << "\n";
        return 1;
    }
    return 0;
}

// The verdict goes to stdout, good or bad. An unreadable file gives no verdict, only an error on
// stderr, yet returns 1 just like a bad signature.
int verify(const std::string& publicKey, const std::string& file) {
    std::string content, signature;
    if (!readFile(file, content) || !readFile(file + ".sig", signature)) return 1;
    const SignatureCheck check = VerifySignature(content, signature, publicKey);
    std::cout << file << ": " << SignatureCheckText(check) << "\n";
    return check == SignatureCheck::Valid ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Comes before the commands, since making keys, signing and verifying all need libsodium set
    // up.
    if (!InitSignatures()) {
        std::cerr << "kt7200-sign: libsodium cannot start\n";
        return 1;
    }
    // The count includes the command word; a known command with the wrong number of arguments
    // falls through to usage().
    if (args.size() == 2 && args[0] == "keygen") return keygen(args[1]);
    if (args.size() == 3 && args[0] == "sign") return sign(args[1], args[2]);
    if (args.size() == 3 && args[0] == "verify") return verify(args[1], args[2]);
    return usage();
}
