// Fixed names of the application that this build of the launcher starts.
#pragma once

constexpr const char* kAppName = "MavroTest";
constexpr const char* kJarName = "MavroTest.jar";
constexpr const char* kSettingsFileName = "MavroTest.conf";
constexpr const char* kLauncherLogPath = "logs/mavrotest_launcher.log";
constexpr const char* kQuietModeVariable = "MAVROTEST_LAUNCHER_QUIET";
constexpr const char* kAppProperty = "mavrotest.mac_app";

// The product version that messages name after the app name.
constexpr const char* kProductVersion = "27";

// Host of the web site whose download page the Download Java button opens.
constexpr const char* kAdoptiumWebHost = "adoptium.net";
