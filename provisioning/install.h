// Installing an own Eclipse Temurin JRE into the Java folder when the machine
// has no usable Java: ask Adoptium, download, check the checksum and the
// signature, unpack, probe, mark.
#pragma once

// Afterwards either a complete own Java is in place, or an own or system Java
// was there already, or nothing is (a partial folder is removed, but for one
// that could not be removed or made, which is reported). Every failure has
// been reported. `show_progress_window` is the application profile's.
void install_own_java(bool show_progress_window);
