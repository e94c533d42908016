// The conformance cases over the Windows launcher's Win32 actions, under Wine.
#include <windows.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../../conformance/own_java_conformance.h"
#include "provisioning/own_java_actions.h"
#include "provisioning_fixture.h"

namespace {

::testing::Environment* const log_environment =
    ::testing::AddGlobalTestEnvironment(new fixture::LogEnvironment);

// Gives the shared cases two folders on disk, own for the launcher's Java and user for files that
// are not the launcher's, and lets them set up and inspect both. Relative paths in the calls are
// taken from own.
class WinBed : public conformance::Bed {
  public:
    explicit WinBed(const std::wstring& root) : root(root) { reset(); }

    // A Java that does not run is a double whose version query exits with 1. An empty marker means
    // that no marker file is written at all, not an empty one.
    void make_java(const std::string& name, const std::string& marker, bool runs) override {
        std::wstring home = own_path(name);
        fixture::make_java_home(home, runs ? "" : "version: exit 1\n");
        if (!marker.empty()) fixture::write_bytes(home + L"\\mavroftp-java.txt", marker);
    }
    // The script finds the two folders in $O and $U. The paths are quoted, but the script is
    // appended as it is so that the shell runs it.
    void shell(const std::string& script) override {
        fixture::run_unix(
            "/bin/sh", {"-c", "O=" + fixture::shell_quoted(fixture::unix_path(own)) + "; U=" +
                                  fixture::shell_quoted(fixture::unix_path(user)) + "; " + script});
    }
    void write(const std::string& relative, const std::string& bytes) override {
        fixture::write_bytes(own_path(relative), bytes);
    }
    std::string read(const std::string& relative) override {
        std::wstring path = own_path(relative);
        DWORD attributes = GetFileAttributesW(path.c_str());
        // A folder also counts as missing, so an empty result can only come from reading a file.
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return "<missing>";
        return fixture::read_bytes(path);
    }
    std::string user_listing() override {
        std::map<std::string, std::string> files;
        // The map sorts by path, which keeps the listing independent of the order in which the
        // search returns entries.
        list(user, &files);
        std::string listing;
        for (const auto& item : files)
            listing += item.first + ": " + item.second + "\n";
        return listing;
    }
    OwnJavaActions actions() override { return win_own_java_actions(&state); }
    void reset() override {
        // Each reset moves on to a new numbered folder, case-1 first, so nothing has to be deleted
        // and earlier leftovers cannot reach the next case.
        std::wstring base = root + L"\\case-" + std::to_wstring(++cases);
        own = base + L"\\own";
        user = base + L"\\user";
        fixture::make_folders(own);
        fixture::make_folders(user);
        // Rewrites state in place, the same object whose address actions() passes on. A path
        // longer than the buffer would be cut to fit.
        lstrcpynW(state.folder, own.c_str(), PATH_CAPACITY);
    }

  private:
    std::wstring own_path(const std::string& relative) {
        std::wstring path = own + L"\\" + fixture::widen(relative);
        for (wchar_t& c : path)
            if (c == L'/') c = L'\\';
        return path;
    }
    static void list(const std::wstring& folder, std::map<std::string, std::string>* files) {
        WIN32_FIND_DATAW entry;
        HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE) return;
        do {
            std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring path = folder + L"\\" + name;
            // A folder is recorded before its contents are listed, so an empty one still appears.
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                (*files)[fixture::narrow(path)] = "<folder>";
                list(path, files);
            } else {
                (*files)[fixture::narrow(path)] = fixture::read_bytes(path);
            }
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }

    std::wstring root, own, user;
    int cases = 0;
    WinOwnJava state = {};
};

class OwnJavaConformance : public fixture::ScratchTest {};

OWN_JAVA_CONFORMANCE_CASES(TEST_F, OwnJavaConformance, WinBed bed(root))

} // namespace
