#include "win/service_commands.h"
#include "win/service_status.h"

#include <gtest/gtest.h>

TEST(ServiceStatusReport, StopWhileStartingOrRunningAndCheckpointsOnlyWhilePending) {
    uint32_t counter = 1;
    SERVICE_STATUS status = {};
    fill_service_status(&status, SERVICE_START_PENDING, 0, 0, 10000, &counter);
    EXPECT_EQ(status.dwServiceType, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
    // A start that installs Java can be stopped.
    EXPECT_EQ(status.dwControlsAccepted,
              static_cast<DWORD>(SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PRESHUTDOWN));
    EXPECT_EQ(status.dwCheckPoint, 1u);
    EXPECT_EQ(status.dwWaitHint, 10000u);

    fill_service_status(&status, SERVICE_START_PENDING, 0, 0, HEARTBEAT_WAIT_HINT_MS, &counter);
    EXPECT_EQ(status.dwCheckPoint, 2u);

    fill_service_status(&status, SERVICE_RUNNING, 0, 0, 0, &counter);
    EXPECT_EQ(status.dwControlsAccepted,
              static_cast<DWORD>(SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PRESHUTDOWN));
    EXPECT_EQ(status.dwCheckPoint, 0u);

    // The counter is never reset: a later pending state goes on counting.
    fill_service_status(&status, SERVICE_STOP_PENDING, 0, 0, 5000, &counter);
    EXPECT_EQ(status.dwControlsAccepted, 0u);
    EXPECT_EQ(status.dwCheckPoint, 3u);

    fill_service_status(&status, SERVICE_STOPPED, ERROR_SERVICE_SPECIFIC_ERROR, 7, 0, &counter);
    EXPECT_EQ(status.dwCheckPoint, 0u);
    EXPECT_EQ(status.dwWin32ExitCode, static_cast<DWORD>(ERROR_SERVICE_SPECIFIC_ERROR));
    EXPECT_EQ(status.dwServiceSpecificExitCode, 7u);
    EXPECT_EQ(counter, 4u);
}

TEST(ServiceExitStatus, FipsAndCleanStopsEndWithoutError) {
    struct Case {
        DWORD result, win32, specific;
    } cases[] = {
        {0, 0, 0}, {78, 0, 0}, {1, 1066, 1}, {3, 1066, 3}, {0xC0000005, 1066, 0xC0000005},
    };
    for (const Case& c : cases) {
        ServiceExitStatus status = service_exit_status(c.result);
        EXPECT_EQ(status.win32_exit_code, c.win32) << c.result;
        EXPECT_EQ(status.service_exit_code, c.specific) << c.result;
    }
}

TEST(ServiceControlAction, StopLikeControlsStopOthersAreRefused) {
    struct Case {
        DWORD control;
        ServiceControlAction action;
    } cases[] = {
        {SERVICE_CONTROL_INTERROGATE, CONTROL_ANSWER}, {SERVICE_CONTROL_STOP, CONTROL_STOP},
        {SERVICE_CONTROL_SHUTDOWN, CONTROL_STOP},      {SERVICE_CONTROL_PRESHUTDOWN, CONTROL_STOP},
        {SERVICE_CONTROL_PAUSE, CONTROL_REFUSE},       {SERVICE_CONTROL_CONTINUE, CONTROL_REFUSE},
        {SERVICE_CONTROL_PARAMCHANGE, CONTROL_REFUSE}, {200, CONTROL_REFUSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(service_control_action(c.control), c.action) << c.control;
}

TEST(ServiceStateName, WordsOfTheStates) {
    EXPECT_STREQ(service_state_name(SERVICE_STOPPED), L"stopped");
    EXPECT_STREQ(service_state_name(SERVICE_START_PENDING), L"starting");
    EXPECT_STREQ(service_state_name(SERVICE_STOP_PENDING), L"stopping");
    EXPECT_STREQ(service_state_name(SERVICE_RUNNING), L"running");
    EXPECT_STREQ(service_state_name(SERVICE_CONTINUE_PENDING), L"pending");
    EXPECT_STREQ(service_state_name(SERVICE_PAUSE_PENDING), L"pending");
    EXPECT_STREQ(service_state_name(SERVICE_PAUSED), L"pending");
}

// What `install` sets: three restarts a minute apart, counted afresh after a
// day, and ten minutes for Java to stop at a shutdown.
TEST(ServiceRecoverySettings, ThreeRestartsAMinuteApartResetDaily) {
    EXPECT_EQ(SERVICE_RECOVERY.preshutdown_ms, 600000u);
    SC_ACTION actions[SERVICE_RECOVERY_MAX_ACTIONS + 1] = {};
    actions[SERVICE_RECOVERY_MAX_ACTIONS] = {SC_ACTION_NONE, 12345};
    SERVICE_FAILURE_ACTIONSW failure = service_failure_actions(SERVICE_RECOVERY, actions);
    EXPECT_EQ(failure.dwResetPeriod, 86400u);
    EXPECT_EQ(failure.lpRebootMsg, nullptr);
    EXPECT_EQ(failure.lpCommand, nullptr);
    ASSERT_EQ(failure.cActions, 3u);
    EXPECT_EQ(failure.lpsaActions, actions);
    for (DWORD i = 0; i < failure.cActions; i++) {
        EXPECT_EQ(actions[i].Type, SC_ACTION_RESTART) << i;
        EXPECT_EQ(actions[i].Delay, 60000u) << i;
    }

    // More restarts than the array holds are cut to it, never written past it.
    ServiceRecovery many = SERVICE_RECOVERY;
    many.restart_count = 10;
    EXPECT_EQ(service_failure_actions(many, actions).cActions, SERVICE_RECOVERY_MAX_ACTIONS);
    EXPECT_EQ(actions[SERVICE_RECOVERY_MAX_ACTIONS].Delay, 12345u);
}
