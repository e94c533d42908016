// Where the own Java goes: the working folder, the user's own folder when the
// working folder cannot be written (made immutable here, as root ignores
// modes), a Java already there used as it is, or nowhere (reported); and the
// write probe leaves nothing behind.
#include <windows.h>
#include <gtest/gtest.h>
#include <string>

#include "provisioning/failure_report.h"
#include "provisioning/own_java_folder.h"
#include "provisioning/working_folder.h"
#include "provisioning_fixture.h"

namespace {

::testing::Environment* const log_environment =
    ::testing::AddGlobalTestEnvironment(new fixture::LogEnvironment);

class OwnJavaFolderTest : public fixture::ScratchTest {
  protected:
    std::wstring work;

    void SetUp() override {
        fixture::ScratchTest::SetUp();
        work = root + L"\\work";
        fixture::make_folders(work);
        // The code under test reads the working folder from the global settings, so this has to be
        // set before it is called.
        wcscpy(settings.working_dir, work.c_str());
        // The last failure outlives a test, and the cases expect an empty one after success.
        clear_provisioning_failure();
    }

    // Entries of a folder other than . and ..
    int entries(const std::wstring& folder) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        // Keeps a folder that cannot be listed (-1) apart from an empty one (0).
        if (search == INVALID_HANDLE_VALUE) return -1;
        int count = 0;
        do {
            std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") ++count;
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return count;
    }
};

TEST_F(OwnJavaFolderTest, ChoosesByWhatThisUserCanWrite) {
    enum class JavaThere { none, complete, unfinished };
    struct Case {
        const char* name;
        bool working_writable;
        JavaThere java;
        bool per_user_given;    // null: the service's preparation
        bool per_user_writable; // its parent
        // The folder chosen is the working folder in every case but per_user, so even "nowhere"
        // leaves own_java_folder() at the working folder.
        OwnJavaFolderChoice place;
        bool per_user_chosen;
    } const cases[] = {
        {"writable", true, JavaThere::none, true, true, OwnJavaFolderChoice::working_folder, false},
        {"service", false, JavaThere::none, false, true, OwnJavaFolderChoice::working_folder,
         false},
        {"per-user", false, JavaThere::none, true, true, OwnJavaFolderChoice::per_user, true},
        {"a Java in place", false, JavaThere::complete, true, true,
         OwnJavaFolderChoice::working_java, false},
        // An unfinished download there cannot be removed by this user.
        {"unfinished Java", false, JavaThere::unfinished, true, true, OwnJavaFolderChoice::per_user,
         true},
        {"nowhere", false, JavaThere::none, true, false, OwnJavaFolderChoice::nowhere, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring parent = root + L"\\" + fixture::widen(c.name);
        std::wstring per_user = parent + L"\\Local\\MavroTest";
        fixture::make_folders(parent);
        // The Java has to be laid down before the folder is made immutable, since nothing could be
        // created there afterwards. The marker added next is all that makes it unfinished, and it
        // turns the choice from working_java to per_user.
        if (c.java != JavaThere::none) fixture::make_java_home(work + L"\\Java", "exit 0\n");
        if (c.java == JavaThere::unfinished)
            fixture::write_bytes(work + L"\\Java\\mavroftp-java.downloading", "jdk-25+36\n");
        if (!c.working_writable) fixture::set_immutable(work, true);
        // Only the parent exists so far. Making it immutable keeps Local\MavroTest from being
        // created under it, which closes the per-user way.
        if (!c.per_user_writable) fixture::set_immutable(parent, true);
        clear_provisioning_failure();

        // With null there is no per-user folder to fall back on, so the "service" row gets the
        // working folder although it cannot be written.
        OwnJavaFolderChoice place =
            choose_own_java_folder(c.per_user_given ? per_user.c_str() : nullptr);
        EXPECT_EQ(place, c.place);
        EXPECT_EQ(std::wstring(own_java_folder()), c.per_user_chosen ? per_user : work);
        // The per-user folder is created only when it is chosen; the other rows must not leave one
        // behind.
        EXPECT_EQ(fixture::exists(per_user), c.per_user_chosen);
        wchar_t lock[PATH_CAPACITY];
        own_java_path(L"Java.lock", lock);
        EXPECT_EQ(std::wstring(lock), (c.per_user_chosen ? per_user : work) + L"\\Java.lock");
        if (c.place == OwnJavaFolderChoice::nowhere)
            EXPECT_EQ(std::wstring(last_provisioning_failure()),
                      L"MavroMFT needs to write in " + work + L" or in " + per_user +
                          L" to download Java, and this user can write in neither: Access "
                          L"denied.");
        else
            EXPECT_STREQ(last_provisioning_failure(), L"");

        // Both flags must go before the removal, and before the scratch folder can be cleaned up.
        // That is why the checks above are EXPECTs: a fatal one would return early and leave the
        // folders immutable.
        fixture::set_immutable(work, false);
        fixture::set_immutable(parent, false);
        // All rows share the working folder, so a Java left here would decide the next row. The
        // per-user parents need no such step, as each row has its own, named after it.
        fixture::run_unix("/bin/rm", {"-rf", fixture::unix_path(work + L"\\Java")});
    }
}

TEST_F(OwnJavaFolderTest, WriteProbeLeavesNothingBehind) {
    // Starts at a value other than zero, so the check below shows that success sets the error to 0
    // and does not merely leave it alone.
    DWORD error = 1;
    EXPECT_TRUE(folder_is_writable(work.c_str(), &error));
    EXPECT_EQ(error, 0u);
    // A second probe must succeed just like the first, and the count after both must be zero.
    EXPECT_TRUE(folder_is_writable(work.c_str(), &error));
    EXPECT_EQ(entries(work), 0);

    // The folder itself is absent, which must be reported differently from one that exists but
    // refuses the write, as in the next probe.
    EXPECT_FALSE(folder_is_writable((work + L"\\missing").c_str(), &error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    fixture::set_immutable(work, true);
    EXPECT_FALSE(folder_is_writable(work.c_str(), &error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Lifted again so that the scratch folder can be removed.
    fixture::set_immutable(work, false);
}

} // namespace
