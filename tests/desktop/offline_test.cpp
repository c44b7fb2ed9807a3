// A headless run is the same on every machine, online or not: without --probe-url it sends nothing (the
// probe fails at once with its reason, and libcurl is never opened); with an address it sends there.
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "screens/loading_screen.h"

namespace {

namespace fs = std::filesystem;

struct Played {
    int status = -1;
    std::string trace, loader;
};

// Runs the program for a few frames with its trace on stdout and the dynamic loader's list of the files it
// opened on stderr.
Played play(const std::vector<std::string>& options) {
    std::string pattern = (fs::temp_directory_path() / "panipuri-offline-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    const fs::path loader = fs::path(pattern) / "loader";
    std::string command = "LD_DEBUG=files LD_DEBUG_OUTPUT=" + loader.string() + " '" + PANIPURI_PROGRAM +
                          "' --headless --no-jvm --lang en --seconds 0.1 --trace -";
    for (const std::string& o : options)
        command += " '" + o + "'";
    Played r;
    if (FILE* out = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0)
            r.trace.append(buffer, n);
        r.status = ::pclose(out);
    }
    // The loader writes one file a process: loader.PID.
    for (const auto& entry : fs::directory_iterator(pattern)) {
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        r.loader += text.str();
    }
    std::error_code ec;
    fs::remove_all(pattern, ec);
    return r;
}

struct ProbeCase {
    const char* name;
    std::vector<std::string> options;
    std::string url;     // the probe's address in the trace
    std::string reason;  // the start of the failure's reason
    bool opensLibcurl;
};

class OfflineTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(OfflineTest, TheProbeFailsInTheFirstFrameWithItsReason) {
    const ProbeCase& c = GetParam();
    const Played r = play(c.options);
    ASSERT_EQ(r.status, 0) << r.trace;
    // The probe is sent at launch and its failure delivered in the next frame, whatever the network does.
    const std::string lines = "{\"t\":0.017,\"ev\":\"http\",\"url\":\"" + c.url +
                              "\",\"ok\":false}\n{\"t\":0.017,\"ev\":\"log\",\"text\":\"GET " + c.url +
                              " failed: " + c.reason;
    EXPECT_NE(r.trace.find(lines), std::string::npos) << r.trace;
    EXPECT_NE(r.trace.find("{\"t\":0.017,\"ev\":\"log\",\"text\":\"No internet connection\"}"),
              std::string::npos);
    ASSERT_FALSE(r.loader.empty());
    EXPECT_EQ(r.loader.find("libcurl") != std::string::npos, c.opensLibcurl);
}

INSTANTIATE_TEST_SUITE_P(Program, OfflineTest,
                         ::testing::Values(ProbeCase{"NoAddress",
                                                     {},
                                                     Loading_Screen::kDefaultProbeUrl,
                                                     "a headless run sends nothing without --probe-url\"}",
                                                     false},
                                           ProbeCase{"AnAddress",
                                                     {"--probe-url", "http://127.0.0.1:9/"},
                                                     "http://127.0.0.1:9/",
                                                     "connection refused",
                                                     true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
