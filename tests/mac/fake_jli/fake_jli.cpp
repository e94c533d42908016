// A Java launcher library that starts no JVM: JLI_Launch records what it was
// given in $FAKE_JLI_LOG and returns $FAKE_JLI_RESULT. With FAKE_JLI_REENTER
// set, its first call does what macOS' library does: it calls the program's
// main again, on a new thread, with the vector it was given.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>

namespace {
int calls = 0;

struct MainCall {
    int argc;
    char** argv;
    int result;
};

void* call_main(void* arg) {
    auto* call = static_cast<MainCall*>(arg);
    auto main_fn = reinterpret_cast<int (*)(int, char**)>(dlsym(RTLD_DEFAULT, "main"));
    call->result = main_fn ? main_fn(call->argc, call->argv) : 97;
    return nullptr;
}

void record(int argc, char** argv, int jargc, const char** jargv, int appclassc,
            const char** appclassv, const char* fullversion, const char* dotversion,
            const char* pname, const char* lname, unsigned char javaargs, unsigned char cpwildcard,
            unsigned char javaw, int32_t ergo) {
    const char* path = getenv("FAKE_JLI_LOG");
    FILE* log = path ? fopen(path, "a") : nullptr;
    if (!log) return;
    fprintf(log, "call %d %s %d %s %s %s %s %s %d %d %d %d %s\n", jargc, jargv ? "set" : "null",
            appclassc, appclassv ? "set" : "null", fullversion, dotversion, pname, lname, javaargs,
            cpwildcard, javaw, ergo, argv[argc] ? "unterminated" : "terminated");
    for (int i = 0; i < argc; ++i) {
        fputs("arg ", log);
        for (const char* p = argv[i]; *p; ++p)
            fprintf(log, "%02x", static_cast<unsigned char>(*p));
        fputc('\n', log);
    }
    fclose(log);
}
} // namespace

extern "C" int JLI_Launch(int argc, char** argv, int jargc, const char** jargv, int appclassc,
                          const char** appclassv, const char* fullversion, const char* dotversion,
                          const char* pname, const char* lname, unsigned char javaargs,
                          unsigned char cpwildcard, unsigned char javaw, int32_t ergo) {
    ++calls;
    record(argc, argv, jargc, jargv, appclassc, appclassv, fullversion, dotversion, pname, lname,
           javaargs, cpwildcard, javaw, ergo);
    if (calls == 1 && getenv("FAKE_JLI_REENTER")) {
        MainCall call = {argc, argv, 0};
        pthread_t thread;
        if (pthread_create(&thread, nullptr, call_main, &call) != 0) return 98;
        pthread_join(thread, nullptr);
        return call.result;
    }
    const char* result = getenv("FAKE_JLI_RESULT");
    return result ? atoi(result) : 0;
}
