#pragma once
// The test key pair in data/: base64 text without the line end.

#include "common/atomic_file.h"

#include <gtest/gtest.h>

#include <string>

namespace kt::testing {

// `name`: "test-release.pub" or "test-release.key".
inline std::string TestKey(const char* name) {
    std::string text, error;
    EXPECT_TRUE(common::ReadWholeFile(std::string(KT_TEST_KEYS_DIR) + "/" + name, text, error))
        << error;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace kt::testing
