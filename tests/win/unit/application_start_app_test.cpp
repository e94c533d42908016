// The texts of the boxes of the application start: which text, the advice
// and the log it names (only ones this user can follow and read), the cut of
// an over-long text; and which ends of Java count as a start that failed.
#include <gtest/gtest.h>

#include <string>

#include "win/application_start.h"

namespace {

const wchar_t* const LOG = L"C:\\App\\logs\\mavrotest_launcher.log";
const wchar_t* const ERROR_TEXT = L"The system cannot find the file specified.";

std::wstring compose(const wchar_t* failure, const wchar_t* command_line,
                     const wchar_t* log_path = LOG, const wchar_t* java_folder = L"",
                     size_t capacity = START_FAILURE_TEXT_CAPACITY) {
    std::wstring text(capacity, L'?');
    StartFailure start = {failure, log_path, java_folder, ERROR_TEXT, command_line};
    compose_start_failure_text(start, &text[0], capacity);
    return text.c_str();
}

TEST(StartFailureText, ProvisioningFailureAdviceAndLog) {
    const wchar_t* failure = L"Adoptium could not be asked (x). Is api.adoptium.net reachable?";
    const std::wstring head = L"MavroTest could not start: this computer has no Java 21 or "
                              L"later, and one could not be downloaded.\n\nAdoptium could not be "
                              L"asked (x). Is api.adoptium.net reachable?\n\nInstall Java 25 or "
                              L"later";
    struct Case {
        const wchar_t* log_path;
        const wchar_t* java_folder;
        const wchar_t* tail;
    } const cases[] = {
        {LOG, L"",
         L", or put one in the Java folder next to this program. Details are in "
         L"C:\\App\\logs\\mavrotest_launcher.log."},
        // A program folder this user cannot write: the user's own folder.
        {L"C:\\Users\\u\\AppData\\Local\\MavroTest\\logs\\mavrotest_launcher.log",
         L"C:\\Users\\u\\AppData\\Local\\MavroTest\\Java",
         L", or put one in C:\\Users\\u\\AppData\\Local\\MavroTest\\Java. Details are in "
         L"C:\\Users\\u\\AppData\\Local\\MavroTest\\logs\\mavrotest_launcher.log."},
        // Nowhere to put one, and no log written: neither is named.
        {nullptr, nullptr, L"."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compose(failure, L"\"javaw.exe\"", c.log_path, c.java_folder), head + c.tail);
}

TEST(StartFailureText, NoProvisioningFailureNamesTheErrorAndTheCommandLine) {
    const std::wstring head = L"Could not start Java: The system cannot find the file "
                              L"specified.\n\n\"javaw.exe\" -jar \"C:\\App\\app.jar\"\n\nInstall "
                              L"Java 25 or later";
    struct Case {
        const wchar_t* java_folder;
        const wchar_t* tail;
    } const cases[] = {
        {L"", L", or put it in the Java folder next to this program."},
        {L"C:\\Users\\u\\AppData\\Local\\MavroTest\\Java",
         L", or put it in C:\\Users\\u\\AppData\\Local\\MavroTest\\Java."},
        {nullptr, L"."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compose(L"", L"\"javaw.exe\" -jar \"C:\\App\\app.jar\"", LOG, c.java_folder),
                  head + c.tail);
}

TEST(StartFailureText, FullCommandLineFitsAndLongerTextIsCut) {
    std::wstring command_line(32767, L'a');
    std::wstring text = compose(L"", command_line.c_str());
    EXPECT_NE(text.find(command_line), std::wstring::npos);
    EXPECT_EQ(text.substr(text.size() - 12), L"his program.");

    std::wstring cut = compose(L"", command_line.c_str(), LOG, L"", 100);
    EXPECT_EQ(cut.size(), 99u);
    EXPECT_EQ(cut.substr(0, 22), L"Could not start Java: ");
}

TEST(EarlyExit, WhichEndsAreAFailedStart) {
    struct Case {
        uint32_t exit_code;
        uint64_t run_ms;
        bool failed;
    } const cases[] = {
        {1, 0, true},
        {1, EARLY_EXIT_MS - 1, true},
        {1, EARLY_EXIT_MS, false}, // it ran: an end like any other
        {0xC0000005u, 200, true},  // a crash
        {0, 200, false},
        {78, 200, false}, // the FIPS box instead
        {64, 200, false}, // asks to be started again
    };
    for (const Case& c : cases)
        EXPECT_EQ(failed_at_once(c.exit_code, c.run_ms), c.failed)
            << c.exit_code << " after " << c.run_ms << " ms";
}

TEST(EarlyExit, TextNamesTheCodeTheCommandLineAndTheLog) {
    wchar_t text[START_FAILURE_TEXT_CAPACITY];
    compose_early_exit_text(1, L"\"javaw.exe\" -jar \"C:\\App\\MavroTest.jar\"", LOG, text,
                            START_FAILURE_TEXT_CAPACITY);
    EXPECT_STREQ(text, L"MavroTest stopped right after it started: Java ended with exit code "
                       L"1.\n\n\"javaw.exe\" -jar \"C:\\App\\MavroTest.jar\"\n\nWhat Java wrote "
                       L"is in C:\\App\\logs\\mavrotest_launcher.log.");
    compose_early_exit_text(1, L"\"javaw.exe\"", nullptr, text, START_FAILURE_TEXT_CAPACITY);
    EXPECT_STREQ(text, L"MavroTest stopped right after it started: Java ended with exit code "
                       L"1.\n\n\"javaw.exe\"\n\nNo log could be written, so what Java wrote is "
                       L"lost.");
}

} // namespace
