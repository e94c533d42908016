// The conformance cases over the macOS launcher's POSIX actions.
#include "../../conformance/own_java_conformance.h"

#include "../unit/temp_tree.h"
#include "mac/files.h"
#include "mac/own_java_actions.h"
#include "mac/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace {

class PosixBed : public conformance::Bed {
  public:
    PosixBed() { reset(); }

    void make_java(const std::string& name, const std::string& marker, bool runs) override {
        tree->file("own/" + name + "/" + platform_jli_library, "not a library");
        std::string java = tree->file("own/" + name + "/bin/java",
                                      runs ? "#!/bin/sh\nexit 0\n" : "#!/bin/sh\nexit 1\n");
        chmod(java.c_str(), 0755);
        if (!marker.empty()) tree->file("own/" + name + "/mavroftp-java.txt", marker);
    }
    void shell(const std::string& script) override {
        std::string command = "O='" + own.folder + "'; U='" + tree->path("user") + "'; " + script;
        ASSERT_EQ(system(command.c_str()), 0) << script;
    }
    void write(const std::string& relative, const std::string& bytes) override {
        tree->file("own/" + relative, bytes);
    }
    std::string read(const std::string& relative) override {
        std::string bytes;
        return read_whole_file(tree->path("own/" + relative), bytes) ? bytes : "<missing>";
    }
    std::string user_listing() override {
        std::map<std::string, std::string> files;
        for (const auto& item : std::filesystem::recursive_directory_iterator(tree->path("user"))) {
            std::string bytes;
            read_whole_file(item.path().string(), bytes);
            files[item.path().string()] = item.is_directory() ? "<folder>" : bytes;
        }
        std::string listing;
        for (const auto& [path, bytes] : files)
            listing += path + ": " + bytes + "\n";
        return listing;
    }
    OwnJavaActions actions() override { return posix_own_java_actions(&own); }
    void reset() override {
        tree = std::make_unique<TempTree>();
        tree->folder("own");
        tree->folder("user");
        own = {tree->path("own"), tree->path("launcher-that-is-not-running"), tree->path("own")};
    }

  private:
    std::unique_ptr<TempTree> tree;
    PosixOwnJava own;
};

OWN_JAVA_CONFORMANCE_CASES(TEST, OwnJavaConformance, PosixBed bed)

} // namespace
