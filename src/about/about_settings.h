#pragma once
// What the about box and the update check take from "KT7200 Ostra.ini" besides the update
// host: the maker's name and addresses, and the public key that release packages must be
// signed with.
//
//   [About]  CompanyName, WebSite, ProductPage, SupportMail
//   [Update] PublicKey (base64 Ed25519 public key), Timeout (seconds without data before a
//            request to the update host is given up), CheckTime (seconds the whole update
//            check may take), DownloadTime (seconds the whole download may take),
//            MaxDownloadMB (the largest installer taken, in MiB)

#include "common/ini_file.h"

#include <string>

namespace kt::about {

// The public half of the project's release key; its secret half never enters the sources.
constexpr const char* kReleasePublicKey = "UhHLcbWpp5cOBB4ORpYq/WAEysKiHSRyxmugNEVqCkM=";

// What a talk with the update host may cost. Besides the time without data, each whole
// exchange has an end: a host that sends a byte now and then never trips the idle limit.
struct UpdateLimits {
    int idleTimeoutMs = 10'000;
    int checkDeadlineMs = 30'000;
    int downloadDeadlineMs = 30 * 60'000;
    long long maxDownloadBytes = 512LL << 20;
};

struct AboutSettings {
    std::string companyName = "Norwel";
    std::string webSite = "https://www.norwel.example";
    std::string productPage = "https://www.norwel.example/products/kt7200";
    std::string supportMail = "support@norwel.example";
    std::string publicKey = kReleasePublicKey;
    int timeoutSeconds = 10;
    int checkSeconds = 30;
    int downloadSeconds = 30 * 60;
    int maxDownloadMB = 512;

    UpdateLimits limits() const;

    // Missing or empty keys keep the defaults above.
    static AboutSettings Read(const common::IniFile& ini);
};

} // namespace kt::about
