// The service manager calls of install and status, in one table that a test
// may fill with its own recording functions, one entry at a time. Wine's
// service manager keeps neither the delayed start nor dependencies, so only
// the calls themselves can show that the launcher asks for them.
#pragma once
#include <windows.h>

struct ServiceManagerCalls {
    decltype(&OpenSCManagerW) open_manager;
    decltype(&CreateServiceW) create_service;
    decltype(&OpenServiceW) open_service;
    decltype(&ChangeServiceConfigW) change_config;
    decltype(&ChangeServiceConfig2W) change_config2;
    decltype(&QueryServiceConfigW) query_config;
    decltype(&QueryServiceConfig2W) query_config2;
    decltype(&CloseServiceHandle) close_handle;
};

// The system's functions unless a test put others in.
extern ServiceManagerCalls service_manager;
