// Pacing a probe program through the steps of a window test. The test makes a directory of its own and
// names it to the probe in ZV_GO_DIR; before each step the probe waits until the test has put a file of
// the step's name there (wait_for_go, probe_support.h), so the test can look at the window between the
// steps.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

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
