// The text of the box shown when Java could not be started: which of the two
// texts, with what in it, and the cut of an over-long text.
#include <gtest/gtest.h>

#include <string>

#include "win/application_start.h"

namespace {

std::wstring compose(const wchar_t* failure, const wchar_t* command_line,
                     size_t capacity = START_FAILURE_TEXT_CAPACITY) {
    std::wstring text(capacity, L'?');
    compose_start_failure_text(&text[0], capacity, failure,
                               L"C:\\App\\logs\\mavrotest_launcher.log",
                               L"The system cannot find the file specified.", command_line);
    return text.c_str();
}

TEST(StartFailureText, ProvisioningFailureWithTheLogPath) {
    EXPECT_EQ(compose(L"Adoptium could not be asked (x). Is api.adoptium.net reachable?",
                      L"\"javaw.exe\" -jar \"C:\\App\\MavroLauncher.jar\""),
              L"MavroTest could not start: this computer has no Java 21 or later, and one could "
              L"not be downloaded.\n\nAdoptium could not be asked (x). Is api.adoptium.net "
              L"reachable?\n\nInstall Java 25 or later, or put one in the Java folder next to "
              L"this program. Details are in C:\\App\\logs\\mavrotest_launcher.log.");
}

TEST(StartFailureText, NoProvisioningFailureNamesTheErrorAndTheCommandLine) {
    EXPECT_EQ(compose(L"", L"\"javaw.exe\" -jar \"C:\\App\\app.jar\""),
              L"Could not start Java: The system cannot find the file specified.\n\n\"javaw.exe\" "
              L"-jar \"C:\\App\\app.jar\"\n\nInstall Java 25 or later, or put it in the Java "
              L"folder next to this program.");
}

TEST(StartFailureText, FullCommandLineFitsAndLongerTextIsCut) {
    std::wstring command_line(32767, L'a');
    std::wstring text = compose(L"", command_line.c_str());
    EXPECT_NE(text.find(command_line), std::wstring::npos);
    EXPECT_EQ(text.substr(text.size() - 12), L"his program.");

    std::wstring cut = compose(L"", command_line.c_str(), 100);
    EXPECT_EQ(cut.size(), 99u);
    EXPECT_EQ(cut.substr(0, 22), L"Could not start Java: ");
}

} // namespace
