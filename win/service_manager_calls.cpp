#include "win/service_manager_calls.h"

ServiceManagerCalls service_manager = {
    OpenSCManagerW,        CreateServiceW,      OpenServiceW,         ChangeServiceConfigW,
    ChangeServiceConfig2W, QueryServiceConfigW, QueryServiceConfig2W, CloseServiceHandle,
};
