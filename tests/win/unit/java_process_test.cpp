// The pipes and the process creation that the supervisor and the application
// start share: Java gets its ends, the launcher keeps its own un-inherited,
// and after the creation only the launcher's ends are left open, so that
// Java's end of its output is the only writer and the read ends with Java.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "provisioning_fixture.h"
#include "win/java_process.h"
#include "win_base/child_in_job.h"

namespace {

using fixture::make_java_home;

bool inheritable(HANDLE handle) {
    DWORD flags = 0;
    EXPECT_TRUE(GetHandleInformation(handle, &flags));
    return (flags & HANDLE_FLAG_INHERIT) != 0;
}

void close_launcher_ends(JavaPipes* pipes) {
    if (pipes->stdin_writer) CloseHandle(pipes->stdin_writer);
    if (pipes->output_reader) CloseHandle(pipes->output_reader);
}

struct Drain {
    HANDLE reader;
    std::string bytes;
    DWORD last_error;
};

DWORD WINAPI read_until_end(void* context) {
    Drain* drain = static_cast<Drain*>(context);
    char piece[4096];
    DWORD got = 0;
    while (ReadFile(drain->reader, piece, sizeof piece, &got, nullptr) && got > 0)
        drain->bytes.append(piece, got);
    drain->last_error = GetLastError();
    return 0;
}

// Everything written into the pipe, read until its last writer is gone. A
// writer left open fails the test; the bound only keeps that from hanging it.
std::string drain_closed_pipe(HANDLE reader) {
    Drain drain = {reader, "", 0};
    HANDLE thread = CreateThread(nullptr, 0, read_until_end, &drain, 0, nullptr);
    EXPECT_NE(thread, nullptr);
    if (!thread) return "";
    if (WaitForSingleObject(thread, 60000) != WAIT_OBJECT_0) {
        CancelSynchronousIo(thread);
        WaitForSingleObject(thread, INFINITE);
        ADD_FAILURE() << "the pipe still has a writer";
    } else {
        EXPECT_EQ(drain.last_error, (DWORD)ERROR_BROKEN_PIPE);
    }
    CloseHandle(thread);
    return drain.bytes;
}

TEST(JavaPipes, JavaEndsAreInheritedAndTheLaunchersAreNot) {
    struct Case {
        bool with_input;
    } const cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        JavaPipes pipes;
        ASSERT_TRUE(create_java_pipes(c.with_input, &pipes));
        EXPECT_TRUE(inheritable(pipes.output_writer));
        EXPECT_FALSE(inheritable(pipes.output_reader));
        if (c.with_input) {
            EXPECT_TRUE(inheritable(pipes.stdin_reader));
            EXPECT_FALSE(inheritable(pipes.stdin_writer));
        } else {
            EXPECT_EQ(pipes.stdin_reader, nullptr);
            EXPECT_EQ(pipes.stdin_writer, nullptr);
        }
        CloseHandle(pipes.output_writer);
        if (pipes.stdin_reader) CloseHandle(pipes.stdin_reader);
        close_launcher_ends(&pipes);
    }
}

class JavaProcessTest : public fixture::ScratchTest {};

TEST_F(JavaProcessTest, FailedStartLeavesOnlyTheLaunchersEnds) {
    JavaPipes pipes;
    ASSERT_TRUE(create_java_pipes(true, &pipes));
    std::wstring command = L"\"" + at(L"absent\\bin\\java.exe") + L"\" -version";
    PROCESS_INFORMATION process;
    DWORD error = 0;
    EXPECT_FALSE(create_java_process(&command[0], CREATE_NO_WINDOW, &pipes, &process, &error));
    EXPECT_TRUE(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) << error;
    EXPECT_EQ(pipes.stdin_reader, nullptr);
    EXPECT_EQ(pipes.output_writer, nullptr);
    EXPECT_EQ(drain_closed_pipe(pipes.output_reader), "");
    close_launcher_ends(&pipes);
}

TEST_F(JavaProcessTest, OutputEndsWithJavaAndInputIsThePipe) {
    // The double echoes nothing of its input; it waits for the input to end,
    // which only the launcher's end can do, then writes and exits.
    make_java_home(at(L"jre"), "wait_stdin\nout ended\nerr to error\nexit 3\n");
    JavaPipes pipes;
    ASSERT_TRUE(create_java_pipes(true, &pipes));
    std::wstring command = L"\"" + at(L"jre\\bin\\java.exe") + L"\" -jar app.jar";
    PROCESS_INFORMATION process;
    DWORD error = 0;
    ASSERT_TRUE(create_java_process(&command[0], CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                                    &pipes, &process, &error));
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(pipes.stdin_reader, nullptr);
    EXPECT_EQ(pipes.output_writer, nullptr);
    CloseHandle(process.hThread);
    CloseHandle(pipes.stdin_writer);
    pipes.stdin_writer = nullptr;
    // Ends at once once its input ends; the bound only keeps a fault from hanging the run.
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        ADD_FAILURE() << "Java's input did not end with the launcher's end";
    }
    DWORD exit_code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &exit_code));
    EXPECT_EQ(exit_code, 3u);
    CloseHandle(process.hProcess);
    std::string output = drain_closed_pipe(pipes.output_reader);
    EXPECT_NE(output.find("ended\n"), std::string::npos) << output;
    EXPECT_NE(output.find("to error\n"), std::string::npos) << output;
    close_launcher_ends(&pipes);
}

TEST_F(JavaProcessTest, BornInsideItsJobAndEndedWithIt) {
    // Suspended, so it has run no instruction and no assignment has been
    // made: it is in the job already, and closing the job (as the system does
    // when the launcher is killed) ends it.
    make_java_home(at(L"jre"), "hang\n");
    HANDLE job = create_lifetime_job(true);
    ASSERT_NE(job, nullptr);
    JavaPipes pipes;
    ASSERT_TRUE(create_java_pipes(true, &pipes));
    std::wstring command = L"\"" + at(L"jre\\bin\\java.exe") + L"\" -jar app.jar";
    PROCESS_INFORMATION process;
    DWORD error = 0;
    DWORD job_error = 1;
    ASSERT_TRUE(create_java_process_in_job(job, &command[0], CREATE_NO_WINDOW | CREATE_SUSPENDED,
                                           &pipes, &process, &error, &job_error));
    EXPECT_EQ(job_error, 0u);
    BOOL in_job = FALSE;
    EXPECT_TRUE(IsProcessInJob(process.hProcess, job, &in_job));
    EXPECT_TRUE(in_job);
    CloseHandle(job);
    // The end is asynchronous; the bound only keeps a fault from hanging the run.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), (DWORD)WAIT_OBJECT_0);
    if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    close_launcher_ends(&pipes);
}

} // namespace
