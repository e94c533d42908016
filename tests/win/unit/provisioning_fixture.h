// Test helpers for the provisioning code: a scratch working folder, files made
// by hand, Java homes built from the Java double, Unix commands run through
// Wine (symbolic links, chattr), and the launcher log of the test program.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <wchar.h>
#include <memory>
#include <string>
#include <vector>

#include "win/log.h"
#include "win/settings.h"

#include "temp_folder.h"
#include "win_base/paths.h"

namespace fixture {

inline std::wstring widen(const std::string& text) {
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 1), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &out[0], n);
    out.resize(wcslen(out.c_str()));
    return out;
}

inline std::string narrow(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 1), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
    out.resize(strlen(out.c_str()));
    return out;
}

// The Unix path of a Windows path (Wine's own kernel32 export).
inline std::string unix_path(const std::wstring& path) {
    using Convert = char*(CDECL*)(const wchar_t*);
    auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return std::string();
    char* text = convert(path.c_str());
    if (!text) return std::string();
    std::string out = text;
    HeapFree(GetProcessHeap(), 0, text);
    return out;
}

inline bool exists(const std::wstring& path) {
    return file_exists(path);
}

inline std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a Unix program through /bin/sh (Wine starts ELF binaries through
// CreateProcessW). Wine may report the process's end before the program has
// run, so the shell leaves a sentinel file that is waited for.
inline void run_unix(const std::string& program, const std::vector<std::string>& arguments) {
    static int counter = 0;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring sentinel = std::wstring(temp) + L"unix-done-" +
                            std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(++counter);
    std::string script = shell_quoted(program);
    for (const std::string& a : arguments)
        script += " " + shell_quoted(a);
    script += "; : > " + shell_quoted(unix_path(sentinel));
    std::wstring command = L"\"Z:\\bin\\sh\" -c \"" + widen(script) + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(L'\0');
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return;
    WaitForSingleObject(pi.hProcess, 30000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    for (int i = 0; i < 600 && !exists(sentinel); ++i)
        Sleep(50);
    DeleteFileW(sentinel.c_str());
}

inline void set_immutable(const std::wstring& path, bool on) {
    run_unix("/usr/bin/chattr", {on ? "+i" : "-i", unix_path(path)});
}

inline void make_folder_link(const std::wstring& target, const std::wstring& link) {
    run_unix("/bin/ln", {"-s", unix_path(target), unix_path(link)});
}

inline void make_folders(const std::wstring& path) {
    for (size_t i = 3; i <= path.size(); ++i)
        if (i == path.size() || path[i] == L'\\')
            CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
}

inline void write_bytes(const std::wstring& path, const std::string& bytes) {
    size_t slash = path.rfind(L'\\');
    if (slash != std::wstring::npos) make_folders(path.substr(0, slash));
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << narrow(path);
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

using ::read_bytes;

// The Java double built with the tests.
inline std::wstring java_double_path() {
    wchar_t tools[4096];
    DWORD n = GetEnvironmentVariableW(L"LAUNCHER_TOOLS", tools, 4096);
    if (n > 0 && n < 4096) {
        std::wstring dir = tools;
        if (!dir.empty() && dir[0] == L'/') dir = L"Z:" + dir;
        for (wchar_t& c : dir)
            if (c == L'/') c = L'\\';
        return dir + L"\\java_double.exe";
    }
    // Next to the test program's build folder: build\windows\tests\win\..\..\tools.
    wchar_t self[4096];
    GetModuleFileNameW(nullptr, self, 4096);
    std::wstring path = self;
    for (int i = 0; i < 3; ++i)
        path.resize(path.rfind(L'\\'));
    return path + L"\\tools\\java_double.exe";
}

// A Java home made of the double: bin\java.exe and bin\javaw.exe steered by
// bin\java_double.txt.
inline void make_java_home(const std::wstring& home, const std::string& script) {
    make_folders(home + L"\\bin");
    ASSERT_TRUE(CopyFileW(java_double_path().c_str(), (home + L"\\bin\\java.exe").c_str(), FALSE))
        << narrow(java_double_path());
    ASSERT_TRUE(CopyFileW(java_double_path().c_str(), (home + L"\\bin\\javaw.exe").c_str(), FALSE));
    write_bytes(home + L"\\bin\\java_double.txt", script);
}

// How often the double in `home` was started with -version, and in all.
inline int version_runs(const std::wstring& home) {
    std::string argv = read_bytes(home + L"\\bin\\java_double.argv");
    int count = 0;
    for (size_t at = argv.find(" version\n"); at != std::string::npos;
         at = argv.find(" version\n", at + 1))
        ++count;
    return count;
}

// One scratch working folder per test; settings.working_dir points into it.
class ScratchTest : public ::testing::Test {
  protected:
    std::wstring root;

    void SetUp() override {
        folder.reset(new TempFolder);
        root = folder->path();
        wcsncpy(settings.working_dir, root.c_str(), PATH_CAPACITY - 1);
        settings.working_dir[PATH_CAPACITY - 1] = L'\0';
    }

    void TearDown() override {
        std::string path = unix_path(root);
        run_unix("/usr/bin/chattr", {"-R", "-f", "-i", path});
        run_unix("/bin/rm", {"-rf", path});
        folder.reset();
    }

    std::wstring at(const wchar_t* relative) const { return root + L"\\" + relative; }

  private:
    // Made in SetUp, so that each test gets a folder no earlier run has used.
    std::unique_ptr<TempFolder> folder;
};

// The test program's launcher log, opened once; tests read what was added.
class LogEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        _snwprintf(settings.log_file, PATH_CAPACITY, L"%lsprovisioning-log-%lu.log", temp,
                   GetCurrentProcessId());
        settings.log_file[PATH_CAPACITY - 1] = L'\0';
        settings.log_roll_size_mb = 0;
        DeleteFileW(settings.log_file);
        path() = settings.log_file;
        open_launcher_log();
    }
    // The log shares delete access, so the file goes once the program ends.
    void TearDown() override { DeleteFileW(path().c_str()); }
    static std::wstring& path() {
        static std::wstring p;
        return p;
    }
};

inline size_t log_size() {
    return read_bytes(LogEnvironment::path()).size();
}
inline std::string log_since(size_t offset) {
    std::string all = read_bytes(LogEnvironment::path());
    return offset < all.size() ? all.substr(offset) : std::string();
}

} // namespace fixture
