#include "win/service_control.h"
#include "win/service_report.h"

#include <gtest/gtest.h>

// Outside the service the handler's status reports are skipped; what it
// answers and whether it sets the stop event is what the SCM relies on.
TEST(ServiceControlHandler, StopsOnStopLikeControlsAndRefusesTheRest) {
    struct Case {
        DWORD control;
        DWORD answer;
        bool stops;
    } cases[] = {
        {SERVICE_CONTROL_INTERROGATE, NO_ERROR, false},
        {SERVICE_CONTROL_PAUSE, ERROR_CALL_NOT_IMPLEMENTED, false},
        {SERVICE_CONTROL_CONTINUE, ERROR_CALL_NOT_IMPLEMENTED, false},
        {SERVICE_CONTROL_PARAMCHANGE, ERROR_CALL_NOT_IMPLEMENTED, false},
        {200, ERROR_CALL_NOT_IMPLEMENTED, false},
        {SERVICE_CONTROL_STOP, NO_ERROR, true},
        {SERVICE_CONTROL_SHUTDOWN, NO_ERROR, true},
        {SERVICE_CONTROL_PRESHUTDOWN, NO_ERROR, true},
    };
    for (const Case& c : cases) {
        stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        EXPECT_EQ(service_control_handler(c.control, 0, nullptr, nullptr), c.answer) << c.control;
        EXPECT_EQ(WaitForSingleObject(stop_event, 0) == WAIT_OBJECT_0, c.stops) << c.control;
        CloseHandle(stop_event);
    }
    EXPECT_FALSE(running_as_service());
}
