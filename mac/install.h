// The launcher's own Java: when this Mac has no Java 21 or later, the newest
// Temurin JRE of the policy's track is fetched from Adoptium, checked, unpacked
// into Java.unpacking, proven to run, marked and renamed to Java.
#pragma once

#include <string>

// Every outcome goes to the launcher log; the Java discovery that follows
// finds a successful installation as the folder Java. The policy is read in
// the app folder; Java, Java.new and Java.download lie in java_folder (the app
// folder, or this user's own folder). interactive allows the download notice.
void install_own_java(const std::string& app_folder, const std::string& java_folder,
                      bool interactive);
