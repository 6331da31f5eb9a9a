// Pacing a probe program through the steps of a window test. The test makes a directory of its own and
// names it to the probe in ZV_GO_DIR; before each step the probe waits until the test has put a file of
// the step's name there, so the test can look at the window between the steps.
#pragma once

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>

// Probe side: waits until ZV_GO_DIR/<step> exists, at most 15 s (a test that failed sends no more steps,
// and the probe must still come to its end).
inline void wait_for_go(const char *step) {
    const char *dir = getenv("ZV_GO_DIR");
    const std::string path = std::string(dir ? dir : "/nonexistent") + "/" + step;
    struct stat st;
    for (int i = 0; i < 1500 && stat(path.c_str(), &st) != 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Test side: the directory, made by create() and removed with what it holds when this goes.
struct go_directory {
    std::string path;
    bool create() {
        char dir[] = "/tmp/zv-probe-go-XXXXXX";
        if (!mkdtemp(dir)) return false;
        path = dir;
        return true;
    }
    // The probe's environment entry naming the directory.
    std::string env() const { return "ZV_GO_DIR=" + path; }
    void go(const char *step) const { std::ofstream(path + "/" + step) << "go\n"; }
    ~go_directory() {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
};
