#pragma once
// What the about box and the update check take from "KT7200 Ostra.ini" besides the update
// host: the maker's name and addresses, and the public key that release packages must be
// signed with.
//
//   [About]  CompanyName, WebSite, ProductPage, SupportMail
//   [Update] PublicKey (base64 Ed25519 public key), Timeout (seconds without data before a
//            request to the update host is given up)

#include "app/ini_file.h"

#include <string>

namespace kt::about {

// The public half of the project's release key; its secret half never enters the sources.
constexpr const char* kReleasePublicKey = "UhHLcbWpp5cOBB4ORpYq/WAEysKiHSRyxmugNEVqCkM=";

struct AboutSettings {
    std::string companyName = "Norwel";
    std::string webSite = "https://www.norwel.example";
    std::string productPage = "https://www.norwel.example/products/kt7200";
    std::string supportMail = "support@norwel.example";
    std::string publicKey = kReleasePublicKey;
    int timeoutSeconds = 10;

    // Missing or empty keys keep the defaults above.
    static AboutSettings Read(const app::IniFile& ini);
};

} // namespace kt::about
