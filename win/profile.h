// The build profile: which product this build of the Windows launcher serves.
// win/CMakeLists.txt compiles the sources once per profile and defines
// LAUNCHER_APPLICATION_PROFILE as 0 (service_launcher) or 1 (gui_launcher).
#pragma once

#if !defined(LAUNCHER_APPLICATION_PROFILE)
#error "build profile not chosen: define LAUNCHER_APPLICATION_PROFILE as 0 or 1"
#endif

#include "common/product_version.h"

struct BuildProfile {
    bool application;            // gui_launcher: application start, windows, javaw.exe
    const wchar_t* product;      // product word of messages
    const wchar_t* usage_header; // first usage line: version, settings path
    const wchar_t* default_jar;  // default of the jar setting
};

#if LAUNCHER_APPLICATION_PROFILE
constexpr BuildProfile profile = {true, L"MavroTest", L"MavroTest launcher %ls. Settings: %ls",
                                  L"MavroTest.jar"};
#else
constexpr BuildProfile profile = {false, L"MavroMFT", L"MavroMFT launcher %ls. Settings: %ls",
                                  L"MavroLauncher.jar"};
#endif

// Printed by `version`, in the usage header and in the log's start-up lines.
constexpr const wchar_t* LAUNCHER_VERSION = L"" LAUNCHER_VERSION_TEXT;
