// The own Java of the Windows launcher, installed when the machine has none:
//
//   install        the run below: ask, download, check, unpack, probe, mark
//   install_lock   one installer at a time per working folder
//   adoptium       the release service's answers
//   download       the disk-space check and the archive into Java.download
//   https_client   one GET on WinHTTP
//   digest         checksums by CNG
//   openpgp        the archive's signature by Adoptium's key (rsa_verify)
//   zip_inflate    unpacking into the Java folder
//   discovery      which Java runs, and the probes of one (run_and_capture)
//   policy_marker  the Java policy and the own-Java marker
//   swap           putting a Java staged by the application in place
//   host           what the program lends: working folder, log, progress, lock
//   failure_report the last failure, for the application start's message
//   delete_tree    removal of a folder that follows no link
//   whole_file     files read and written in one piece
//   working_folder paths below the working folder
#include "provisioning/install.h"

#include <windows.h>
#include <stdlib.h>
#include <wchar.h>

#include "common/java_version.h"
#include "common/own_java_names.h"
#include "provisioning/adoptium.h"
#include "provisioning/delete_tree.h"
#include "provisioning/discovery.h"
#include "provisioning/download.h"
#include "provisioning/failure_report.h"
#include "provisioning/host.h"
#include "provisioning/openpgp.h"
#include "provisioning/policy_marker.h"
#include "provisioning/own_java_folder.h"
#include "provisioning/working_folder.h"
#include "provisioning/zip_inflate.h"
#include "win_base/error_text.h"
#include "win_base/paths.h"

namespace {

// Rounds of removing an unfinished Java folder, a second apart, before giving up.
constexpr int REMOVAL_ROUNDS = 10;

// Whether the folder holds nothing but the unfinished-download marker.
bool only_marker_left(const wchar_t* java_folder) {
    wchar_t pattern[PATH_CAPACITY];
    join_path(java_folder, L"*", pattern);
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE) return true;
    bool only = true;
    do {
        const wchar_t* name = entry.cFileName;
        if (wcscmp(name, L".") != 0 && wcscmp(name, L"..") != 0 &&
            _wcsicmp(name, DOWNLOADING_MARKER) != 0)
            only = false;
    } while (only && FindNextFileW(search, &entry));
    FindClose(search);
    return only;
}

// Removes an unfinished Java with its unfinished-download marker last: held
// open without delete sharing, the marker outlasts the first pass, so a kill
// in the middle of the removal still leaves a folder marked as unfinished and
// never a remnant that passes for a complete own Java.
bool remove_java_folder(const wchar_t* java_folder) {
    wchar_t marker[PATH_CAPACITY];
    join_path(java_folder, DOWNLOADING_MARKER, marker);
    HANDLE held = CreateFileW(marker, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (held == INVALID_HANDLE_VALUE) return delete_tree(java_folder);
    delete_tree(java_folder);
    CloseHandle(held);
    // What a program still holds stays, and so does the marker with it.
    return only_marker_left(java_folder) && delete_tree(java_folder);
}

// Removes what an interrupted installation left; false when it is still there.
bool remove_unfinished_java(const wchar_t* java_folder) {
    provisioning_log(
        L"An earlier download of Java into %ls did not finish; it is removed and started "
        L"again",
        java_folder);
    for (int round = 1; round <= REMOVAL_ROUNDS; round++) {
        remove_java_folder(java_folder);
        if (!is_existing_folder(java_folder)) return true;
        provisioning_heartbeat();
        Sleep(1000);
    }
    // The removal may have taken the marker and left the rest; without it the
    // next start would take the half-removed folder for a complete own Java.
    if (!has_downloading_marker(java_folder)) write_downloading_marker(java_folder, "");
    report_provisioning_failure(L"The unfinished Java in %ls could not be removed (a program "
                                L"still uses it). Delete that folder and start %ls again.",
                                java_folder, provisioning_host.product);
    return false;
}

// Unpacks the checked archive into a new Java folder marked as unfinished,
// probes it and marks it as the own Java. The archive is freed once unpacked,
// else left to the caller.
void unpack_own_java(const ReleaseAsset& asset, char** archive_ret, size_t archive_nbytes,
                     wchar_t* java_folder, bool show_progress_window) {
    const uint8_t* archive = (const uint8_t*)*archive_ret;
    uint64_t unpacked_nbytes = 0;
    if (estimate_unpacked_size(archive, archive_nbytes, &unpacked_nbytes) &&
        !check_disk_space(own_java_folder(), unpacked_space_need_mb(unpacked_nbytes), L"unpacked"))
        return;

    if (!create_folder_levels(java_folder) ||
        !write_downloading_marker(java_folder, asset.release_name)) {
        report_provisioning_failure(L"Can't make the folder %ls: %ls", java_folder,
                                    system_error_text(GetLastError()));
        return;
    }

    provisioning_heartbeat();
    if (show_progress_window)
        provisioning_show_stage(ProvisioningStage::unpacking, asset.release_name);
    UnzipFailure failure;
    int unpacked = unzip_java_archive(archive, archive_nbytes, java_folder, &failure);
    free(*archive_ret);
    *archive_ret = nullptr;
    if (unpacked != 0) {
        // The reason quotes entry names, which are UTF-8; %hs would read them
        // in the ANSI code page.
        wchar_t reason[sizeof failure.reason];
        if (MultiByteToWideChar(CP_UTF8, 0, failure.reason, -1, reason, sizeof failure.reason) <= 0)
            reason[0] = 0;
        report_provisioning_failure(L"%hs could not be unpacked into %ls: %ls%ls%ls", asset.name,
                                    java_folder, reason, failure.system_error ? L": " : L"",
                                    failure.system_error ? system_error_text(failure.system_error)
                                                         : L"");
        remove_java_folder(java_folder);
        return;
    }

    if (show_progress_window)
        provisioning_show_stage(ProvisioningStage::checking, asset.release_name);
    if (!java_runs_here(java_folder)) {
        report_provisioning_failure(
            L"Temurin %hs was unpacked into %ls, but its java.exe does not run here",
            asset.release_name, java_folder);
        remove_java_folder(java_folder);
        return;
    }

    if (!write_own_java_marker(java_folder, asset.release_name, asset.feature, asset.track,
                               asset.name, asset.checksum)) {
        DWORD error = GetLastError();
        wchar_t marker[PATH_CAPACITY];
        join_path(java_folder, OWN_JAVA_MARKER, marker);
        report_provisioning_failure(L"Can't write %ls: %ls", marker, system_error_text(error));
        remove_java_folder(java_folder);
        return;
    }
    remove_downloading_marker(java_folder);
    provisioning_log(L"MavroMFT's own Java: Temurin %hs is in %ls", asset.release_name,
                     java_folder);
}

} // namespace

void install_own_java(bool show_progress_window) {
    wchar_t java_folder[PATH_CAPACITY];
    own_java_path(OWN_JAVA_FOLDER_WIDE.text, java_folder);

    if (is_existing_file(java_folder)) {
        // Nothing could be unpacked there; say so before a download is wasted.
        report_provisioning_failure(L"%ls is a file where the folder of the own Java belongs. "
                                    L"Remove or rename it, then start %ls again.",
                                    java_folder, provisioning_host.product);
        return;
    }
    if (is_existing_folder(java_folder)) {
        if (!has_downloading_marker(java_folder)) return;
        if (!remove_unfinished_java(java_folder)) return;
    }
    if (!policy_installs_own_java() && has_usable_system_java()) return;

    char api[POLICY_API_CAPACITY];
    char track[POLICY_TRACK_CAPACITY];
    policy_api_base(api, sizeof api);
    policy_track(track, sizeof track);
    provisioning_log(L"No Java " MINIMUM_JAVA_TEXT L" or later here: downloading Eclipse "
                     L"Temurin's JRE (%hs) from Adoptium into %ls",
                     track, java_folder);
    if (show_progress_window) provisioning_show_stage(ProvisioningStage::asking, nullptr);
    provisioning_heartbeat();

    // Large for a stack; one installation runs at a time.
    static ReleaseAsset asset;
    // The download stage shows itself: the HTTPS client updates the window.
    char* archive = nullptr;
    size_t archive_nbytes = 0;
    if (!provisioning_stop_requested() && lookup_latest_release(api, track, &asset) &&
        !provisioning_stop_requested() && download_java_archive(asset, &archive, &archive_nbytes)) {
        // A stop request cut off the transfer, or comes now: nothing is unpacked.
        if (!provisioning_stop_requested() &&
            verify_openpgp_signature((const uint8_t*)archive, archive_nbytes, asset,
                                     provisioning_host.product) &&
            !provisioning_stop_requested())
            unpack_own_java(asset, &archive, archive_nbytes, java_folder, show_progress_window);
        free(archive);
    }
    if (show_progress_window) provisioning_show_stage(ProvisioningStage::finished, nullptr);
}
