// progress_app_probe: shows the progress window of the application profile
// stage by stage, with the launcher's own code, so that a test can look at
// each stage. After every step it keeps the window responsive until the file
// <go>.<step number> exists (steps count from 1), so the test decides when the
// next stage comes.
//
//   progress_app_probe <go> step...
//     asking
//     download <received bytes> <expected bytes, 0 = unknown>
//     unpacking <release name>
//     checking <release name>
//     text <percent> <text, escapes \n>
//     close
//     get <url> <file>   GETs the URL into the file with the launcher's HTTPS
//                        client, which shows the download stage on its way;
//                        prints "get ok <bytes>" or "get failed <reason>"
// Prints "step <n> shown" after each step.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include <string>

#include "provisioning/https_client.h"
#include "win/progress.h"

namespace {

std::string narrow(const wchar_t* text) {
    char out[1024];
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, nullptr, nullptr);
    return n > 0 ? out : "";
}

std::wstring unescape(const wchar_t* text) {
    std::wstring out;
    for (const wchar_t* p = text; *p; p++) {
        if (p[0] == L'\\' && p[1] == L'n') {
            out += L'\n';
            p++;
        } else {
            out += *p;
        }
    }
    return out;
}

void wait_for_go(const wchar_t* go, int step) {
    wchar_t path[4096];
    _snwprintf(path, 4096, L"%ls.%d", go, step);
    path[4095] = 0;
    while (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
        pump_window_messages();
        Sleep(20);
    }
}

void get_into_file(const wchar_t* url, const wchar_t* path) {
    HANDLE file =
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HttpSink sink;
    sink.file = file;
    wchar_t error[HTTP_ERROR_CAPACITY];
    bool ok = file != INVALID_HANDLE_VALUE && http_get(url, &sink, error);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (ok)
        printf("get ok %llu\n", (unsigned long long)sink.received);
    else
        printf("get failed %s\n", narrow(error).c_str());
    fflush(stdout);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: progress_app_probe <go> step...\n");
        return 2;
    }
    const wchar_t* go = argv[1];
    int step = 0;
    for (int i = 2; i < argc; i++) {
        const wchar_t* word = argv[i];
        if (wcscmp(word, L"asking") == 0) {
            show_asking_progress();
        } else if (wcscmp(word, L"download") == 0 && i + 2 < argc) {
            DownloadProgress progress = {};
            download_progress_step(&progress, true, _wcstoui64(argv[i + 1], nullptr, 10),
                                   _wcstoui64(argv[i + 2], nullptr, 10));
            i += 2;
        } else if (wcscmp(word, L"unpacking") == 0 && i + 1 < argc) {
            show_unpacking_progress(narrow(argv[++i]).c_str());
        } else if (wcscmp(word, L"checking") == 0 && i + 1 < argc) {
            show_checking_progress(narrow(argv[++i]).c_str());
        } else if (wcscmp(word, L"text") == 0 && i + 2 < argc) {
            std::wstring text = unescape(argv[i + 2]);
            show_progress(_wtoi(argv[i + 1]), L"%ls", text.c_str());
            i += 2;
        } else if (wcscmp(word, L"get") == 0 && i + 2 < argc) {
            get_into_file(argv[i + 1], argv[i + 2]);
            i += 2;
        } else if (wcscmp(word, L"close") == 0) {
            close_progress();
        } else {
            fprintf(stderr, "unknown step %ls\n", word);
            return 2;
        }
        step++;
        printf("step %d shown\n", step);
        fflush(stdout);
        wait_for_go(go, step);
    }
    return 0;
}
