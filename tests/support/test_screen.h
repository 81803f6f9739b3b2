#pragma once
// The offscreen platform of the test and render programs with one screen of a desktop's size:
// 1920 x 1080 unless RYN_TEST_SCREEN names another ("1366x768"). QT_SCALE_FACTOR or
// QT_SCREEN_SCALE_FACTORS scale it as a desktop's setting of 125 % or 150 % does. Only where the
// platform is offscreen (not set, or set to "offscreen"); call before the application is made.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace testsupport {

inline void useTestScreen(const std::string& folder) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && std::string(platform) != "offscreen") return;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int width = 1920, height = 1080;
    if (const char* screen = std::getenv("RYN_TEST_SCREEN")) std::sscanf(screen, "%dx%d", &width, &height);
    const std::string config = folder + "/screen.json";
    FILE* f = std::fopen(config.c_str(), "w");
    if (f == nullptr) return;
    std::fprintf(f,
                 "{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": %d, \"height\": %d, "
                 "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n",
                 width, height);
    std::fclose(f);
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
}

}  // namespace testsupport
