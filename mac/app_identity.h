// Fixed names of the application that this build of the launcher starts.
// scripts/make_app_bundle.py takes the bundle's names from here.
#pragma once

#include "common/product_version.h"

constexpr const char* kAppName = "MavroTest";
constexpr const char* kJarName = "MavroTest.jar";
constexpr const char* kSettingsFileName = "MavroTest.conf";
constexpr const char* kLauncherLogPath = "logs/mavrotest_launcher.log";
constexpr const char* kQuietModeVariable = "MAVROTEST_LAUNCHER_QUIET";
constexpr const char* kAppProperty = "mavrotest.mac_app";
// Set by a relaunch for the instance it opens, so that one relaunch at most
// happens.
constexpr const char* kRelaunchMarkVariable = "MAVROTEST_LAUNCHER_RELAUNCHED";

// The product version that messages name after the app name.
constexpr const char* kProductVersion = PRODUCT_VERSION_TEXT;

// CFBundleIdentifier of MavroTest.app, in the reverse-DNS form of the
// maker's name and the product's.
constexpr const char* kBundleIdentifier = "com.mavro.mavrotest";

// Host of the web site whose download page the Download Java button opens.
constexpr const char* kAdoptiumWebHost = "adoptium.net";
