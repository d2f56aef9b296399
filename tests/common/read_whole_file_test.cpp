// A file larger than its kind's limit is refused before it is read, and what the caller
// held is kept.

#include "common/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace kt::common {
namespace {

namespace fs = std::filesystem;

TEST(ReadWholeFileTest, AFileAboveTheLimitIsRefusedAndNothingIsLost) {
    const fs::path path =
        fs::temp_directory_path() / ("kt-read-limit-" + std::to_string(getpid()) + ".txt");
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(3 * 1024 * 1024, 'x');
    }
    std::string content = "kept", error;
    EXPECT_FALSE(ReadWholeFile(path, content, error, 1024 * 1024));
    EXPECT_EQ(content, "kept");
    EXPECT_NE(error.find("too large (3.1 MB; a file of this kind is at most 1.0 MB)"),
              std::string::npos)
        << error;

    EXPECT_TRUE(ReadWholeFile(path, content, error, 3 * 1024 * 1024)) << error;
    EXPECT_EQ(content.size(), 3u * 1024 * 1024);
    fs::remove(path);
}

TEST(ReadWholeFileTest, SizesAsMessagesShowThem) {
    EXPECT_EQ(FormatByteSize(512), "512 bytes");
    EXPECT_EQ(FormatByteSize(20'000'000), "20.0 MB");
    EXPECT_EQ(FormatByteSize(2'147'483'648ULL), "2.1 GB");
}

} // namespace
} // namespace kt::common
