// A temporary folder tree for tests, removed at the end of the test.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

struct TempTree {
    std::string root;
    TempTree() {
        char pattern[] = "/tmp/mac_test_XXXXXX";
        root = mkdtemp(pattern);
    }
    ~TempTree() {
        std::string command = "rm -rf '" + root + "'";
        if (system(command.c_str()) != 0) {
        }
    }
    std::string path(const std::string& relative) const { return root + "/" + relative; }
    // Creates the folder and its parents.
    std::string folder(const std::string& relative) const {
        std::string full = path(relative);
        for (size_t i = root.size() + 1; i <= full.size(); ++i)
            if (i == full.size() || full[i] == '/') mkdir(full.substr(0, i).c_str(), 0777);
        return full;
    }
    std::string file(const std::string& relative, const std::string& content = "") const {
        size_t slash = relative.rfind('/');
        if (slash != std::string::npos) folder(relative.substr(0, slash));
        std::ofstream(path(relative), std::ios::binary) << content;
        return path(relative);
    }
    std::string link(const std::string& relative, const std::string& target) const {
        if (symlink(target.c_str(), path(relative).c_str()) != 0) return "";
        return path(relative);
    }
};
