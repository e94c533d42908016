// Children born inside the launcher's job: the job list given at creation
// puts the child into the job before anything could assign it (it is still
// suspended), and closing the job, as the system does when the launcher
// ends, ends the child and, in a job that lets no child leave, what it
// started.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "provisioning_fixture.h"
#include "win_base/child_in_job.h"

namespace {

using fixture::make_java_home;

class ChildInJobTest : public fixture::ScratchTest {};

// Ends `process` if a fault left it running, so that no test leaves one behind.
bool ended_within(HANDLE process, DWORD ms) {
    bool ended = WaitForSingleObject(process, ms) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(process, 1);
    return ended;
}

TEST_F(ChildInJobTest, BornInTheJobAndEndedWhenItCloses) {
    make_java_home(at(L"jre"), "hang\n");
    for (bool children_may_leave : {true, false}) {
        SCOPED_TRACE(children_may_leave ? "children may leave" : "children stay");
        HANDLE job = create_lifetime_job(children_may_leave);
        ASSERT_NE(job, nullptr);
        std::wstring command = L"\"" + at(L"jre\\bin\\java.exe") + L"\" -jar app.jar";
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process;
        ASSERT_TRUE(create_process_born_in_job(job, &command[0], false,
                                               CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr,
                                               nullptr, &startup, &process))
            << GetLastError();
        BOOL in_job = FALSE;
        EXPECT_TRUE(IsProcessInJob(process.hProcess, job, &in_job));
        EXPECT_TRUE(in_job);
        ResumeThread(process.hThread);
        CloseHandle(job);
        // The end is asynchronous; the bound only keeps a fault from hanging the run.
        EXPECT_TRUE(ended_within(process.hProcess, 30000));
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

} // namespace
