// The events the service writes, through recording stand-ins for the Event
// Log calls: identifier, type and insertion strings of each, and nothing
// outside the service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win/event_log.h"
#include "win/service_events.h"
#include "win/service_report.h"
#include "win/settings.h"

namespace {

struct Written {
    std::wstring source;
    WORD type;
    DWORD id;
    std::vector<std::wstring> strings;
};
std::vector<Written> written;
int open_sources = 0;

HANDLE const SOURCE = reinterpret_cast<HANDLE>(0x4000);

HANDLE WINAPI register_source(LPCWSTR server, LPCWSTR name) {
    if (server != nullptr) return nullptr;
    open_sources++;
    written.push_back({name, 0, 0, {}});
    return SOURCE;
}

BOOL WINAPI report(HANDLE source, WORD type, WORD category, DWORD id, PSID user, WORD count,
                   DWORD data_bytes, LPCWSTR* strings, LPVOID data) {
    if (source != SOURCE || category != 0 || user != nullptr || data_bytes != 0 || data)
        return FALSE;
    written.back().type = type;
    written.back().id = id;
    for (WORD i = 0; i < count; i++)
        written.back().strings.push_back(strings[i]);
    return TRUE;
}

BOOL WINAPI deregister_source(HANDLE source) {
    if (source == SOURCE) open_sources--;
    return TRUE;
}

class ServiceEventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = event_log_calls;
        event_log_calls.register_source = register_source;
        event_log_calls.report = report;
        event_log_calls.deregister_source = deregister_source;
        written.clear();
        settings = Settings{};
        wcscpy(settings.service_name, L"MavroSvc");
    }
    void TearDown() override {
        event_log_calls = saved;
        set_service_status_handle(nullptr);
    }
    EventLogCalls saved;
};

TEST_F(ServiceEventsTest, EachEventWithItsNumberTypeAndStrings) {
    // As the service; a status report to this handle fails harmlessly.
    set_service_status_handle(reinterpret_cast<SERVICE_STATUS_HANDLE>(0x5000));
    struct Case {
        const char* name;
        void (*write)();
        DWORD id;
        WORD type;
        std::vector<std::wstring> strings;
    } cases[] = {
        {"started",
         [] { event_service_started(4242); },
         1,
         EVENTLOG_INFORMATION_TYPE,
         {L"MavroSvc", L"4242"}},
        {"stopped", [] { event_service_stopped(); }, 2, EVENTLOG_INFORMATION_TYPE, {L"MavroSvc"}},
        {"started again",
         [] { event_java_started_again(3221225477u, 2); },
         3,
         EVENTLOG_WARNING_TYPE,
         {L"MavroSvc", L"3221225477", L"10", L"2", L"5", L"10"}},
        {"gave up",
         [] { event_service_gave_up(42); },
         4,
         EVENTLOG_ERROR_TYPE,
         {L"MavroSvc", L"5", L"10", L"42"}},
        {"no own Java",
         [] { event_no_own_java(L"Can't reach api.adoptium.net"); },
         5,
         EVENTLOG_ERROR_TYPE,
         {L"MavroSvc", L"Can't reach api.adoptium.net"}},
        {"FIPS",
         [] { event_fips_refusal(L"MavroMFT did not start: ..."); },
         78,
         EVENTLOG_ERROR_TYPE,
         {L"MavroMFT did not start: ..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        written.clear();
        c.write();
        ASSERT_EQ(1u, written.size());
        EXPECT_EQ(L"MavroSvc", written[0].source);
        EXPECT_EQ(c.id, written[0].id);
        EXPECT_EQ(c.type, written[0].type);
        EXPECT_EQ(c.strings, written[0].strings);
        EXPECT_EQ(0, open_sources);
    }

    // Without a cause there is no provisioning failure to tell.
    written.clear();
    event_no_own_java(L"");
    EXPECT_TRUE(written.empty());
    // Without a service name the product word is the source.
    settings.service_name[0] = 0;
    event_service_stopped();
    ASSERT_EQ(1u, written.size());
    EXPECT_EQ(L"MavroMFT", written[0].source);
}

TEST_F(ServiceEventsTest, NothingIsWrittenOutsideTheService) {
    set_service_status_handle(nullptr);
    event_service_started(1);
    event_service_gave_up(1);
    event_fips_refusal(L"x");
    EXPECT_TRUE(written.empty());
}

} // namespace
