// The own Java of the Windows launcher, installed when the machine has none:
//
//   install        the Windows steps of the one installation (common/
//                  own_java_install): ask, download, check, unpack
//   own_java_actions the engine's file actions over Win32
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
#include "common/own_java_install.h"
#include "common/own_java_names.h"
#include "provisioning/adoptium.h"
#include "provisioning/discovery.h"
#include "provisioning/download.h"
#include "provisioning/failure_report.h"
#include "provisioning/host.h"
#include "provisioning/openpgp.h"
#include "provisioning/own_java_actions.h"
#include "provisioning/policy_marker.h"
#include "provisioning/zip_inflate.h"
#include "win_base/error_text.h"
#include "win_base/paths.h"

namespace {

struct WinInstall {
    WinOwnJava own;
    bool show_progress_window;
    ReleaseAsset asset;
    char api[POLICY_API_CAPACITY];
    char track[POLICY_TRACK_CAPACITY];
    char* archive; // from the download until it is unpacked
    size_t archive_nbytes;
};

WinInstall& run_of(void* context) {
    return *static_cast<WinInstall*>(context);
}

void path_of(const WinInstall& run, OwnJavaPlace place, wchar_t* out) {
    own_java_path(run.own, place, out);
}

void free_archive(WinInstall& run) {
    free(run.archive);
    run.archive = nullptr;
    run.archive_nbytes = 0;
}

bool wanted(void*) {
    return policy_installs_own_java() || !has_usable_system_java();
}

void begin(void* context) {
    WinInstall& run = run_of(context);
    policy_api_base(run.api, sizeof run.api);
    policy_track(run.track, sizeof run.track);
    wchar_t java[PATH_CAPACITY];
    path_of(run, {OwnJavaName::java, 0}, java);
    provisioning_log(L"No Java " MINIMUM_JAVA_TEXT L" or later here: downloading Eclipse "
                     L"Temurin's JRE (%hs) from Adoptium into %ls",
                     run.track, java);
    if (run.show_progress_window) provisioning_show_stage(ProvisioningStage::asking, nullptr);
    provisioning_heartbeat();
}

bool ask_adoptium(void* context) {
    WinInstall& run = run_of(context);
    return lookup_latest_release(run.api, run.track, &run.asset);
}

// The download stage shows itself: the HTTPS client updates the window.
bool download(void* context) {
    WinInstall& run = run_of(context);
    return download_java_archive(run.asset, &run.archive, &run.archive_nbytes);
}

bool check_signature(void* context) {
    WinInstall& run = run_of(context);
    return verify_openpgp_signature(reinterpret_cast<const uint8_t*>(run.archive),
                                    run.archive_nbytes, run.asset, provisioning_host.product);
}

bool room_to_unpack(void* context) {
    WinInstall& run = run_of(context);
    uint64_t unpacked_nbytes = 0;
    return !estimate_unpacked_size(reinterpret_cast<const uint8_t*>(run.archive),
                                   run.archive_nbytes, &unpacked_nbytes) ||
           check_disk_space(run.own.folder, unpacked_space_need_mb(unpacked_nbytes), L"unpacked");
}

bool unpack(void* context, OwnJavaPlace into) {
    WinInstall& run = run_of(context);
    wchar_t folder[PATH_CAPACITY];
    path_of(run, into, folder);
    UnzipFailure failure;
    int unpacked = unzip_java_archive(reinterpret_cast<const uint8_t*>(run.archive),
                                      run.archive_nbytes, folder, &failure);
    free_archive(run);
    if (unpacked == 0) return true;
    // The reason quotes entry names, which are UTF-8; %hs would read them
    // in the ANSI code page.
    wchar_t reason[sizeof failure.reason];
    if (MultiByteToWideChar(CP_UTF8, 0, failure.reason, -1, reason, sizeof failure.reason) <= 0)
        reason[0] = 0;
    report_provisioning_failure(L"%hs could not be unpacked into %ls: %ls%ls%ls", run.asset.name,
                                folder, reason, failure.system_error ? L": " : L"",
                                failure.system_error ? system_error_text(failure.system_error)
                                                     : L"");
    return false;
}

size_t marker_text(void* context, char* out, size_t capacity) {
    const ReleaseAsset& asset = run_of(context).asset;
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    return format_own_java_marker(out, capacity, asset.release_name, asset.feature, asset.track,
                                  asset.name, asset.checksum, utc);
}

const char* release_name(void* context) {
    return run_of(context).asset.release_name;
}

void show_stage(void* context, InstallStage stage) {
    WinInstall& run = run_of(context);
    if (stage == InstallStage::unpacking) provisioning_heartbeat();
    if (run.show_progress_window)
        provisioning_show_stage(stage == InstallStage::unpacking ? ProvisioningStage::unpacking
                                                                 : ProvisioningStage::checking,
                                run.asset.release_name);
}

void wait_a_second(void*) {
    provisioning_heartbeat();
    Sleep(1000);
}

bool stopped(void*) {
    return provisioning_stop_requested();
}

void note(void* context, const InstallNote& n) {
    WinInstall& run = run_of(context);
    wchar_t at[PATH_CAPACITY];
    path_of(run, n.place, at);
    const wchar_t* error = system_error_text(n.error);
    const wchar_t* product = provisioning_host.product;
    switch (n.event) {
    case InstallEvent::java_is_file:
        // Nothing could be put in place there; say so before a download is wasted.
        report_provisioning_failure(L"%ls is a file where the folder of the own Java belongs. "
                                    L"Remove or rename it, then start %ls again.",
                                    at, product);
        break;
    case InstallEvent::java_is_link:
        report_provisioning_failure(L"%ls is a link, not a folder: it is not used as the own "
                                    L"Java, and what it links to is left alone. Remove the link, "
                                    L"then start %ls again.",
                                    at, product);
        break;
    case InstallEvent::link_removed:
        provisioning_log(L"%ls was a link where the own Java keeps its files: the link is "
                         L"removed, and what it linked to is left alone",
                         at);
        break;
    case InstallEvent::unfinished_found:
        provisioning_log(L"An earlier download of Java into %ls did not finish; it is removed "
                         L"and started again",
                         at);
        break;
    case InstallEvent::unfinished_stuck:
        report_provisioning_failure(L"The unfinished Java in %ls could not be removed (a program "
                                    L"still uses it). Delete that folder and start %ls again.",
                                    at, product);
        break;
    case InstallEvent::unmarked_set_aside: {
        wchar_t to[PATH_CAPACITY];
        path_of(run, n.to, to);
        provisioning_log(L"%ls has no own-Java marker and its java.exe does not run here: it is "
                         L"moved to %ls, and an own Java is installed",
                         at, to);
        break;
    }
    case InstallEvent::unmarked_stuck:
        report_provisioning_failure(L"%ls has no own-Java marker and its java.exe does not run "
                                    L"here, and it could not be moved aside (%ls). Remove it, "
                                    L"then start %ls again.",
                                    at, error, product);
        break;
    case InstallEvent::spare_stuck:
        report_provisioning_failure(L"%ls, left by an earlier start, could not be removed. "
                                    L"Delete that folder and start %ls again.",
                                    at, product);
        break;
    case InstallEvent::folder_not_made:
        report_provisioning_failure(L"Can't make the folder %ls: %ls", at, error);
        break;
    case InstallEvent::does_not_run:
        report_provisioning_failure(
            L"Temurin %hs was unpacked into %ls, but its java.exe does not run here",
            run.asset.release_name, at);
        break;
    case InstallEvent::marker_not_written: {
        wchar_t marker[PATH_CAPACITY];
        join_path(at, OWN_JAVA_MARKER, marker);
        report_provisioning_failure(L"Can't write %ls: %ls", marker, error);
        break;
    }
    case InstallEvent::not_put_in_place:
        report_provisioning_failure(L"The new Java could not be put in place at %ls: %ls", at,
                                    error);
        break;
    case InstallEvent::installed:
        provisioning_log(L"MavroMFT's own Java: Temurin %hs is in %ls", run.asset.release_name, at);
        break;
    }
}

void end(void* context) {
    WinInstall& run = run_of(context);
    free_archive(run);
    if (run.show_progress_window) provisioning_show_stage(ProvisioningStage::finished, nullptr);
}

} // namespace

void install_own_java(bool show_progress_window) {
    // Large for a stack; one installation runs at a time.
    static WinInstall run;
    run = WinInstall();
    locate_own_java(&run.own);
    run.show_progress_window = show_progress_window;
    InstallSteps steps = {
        &run,           wanted, begin,       ask_adoptium, download,   check_signature,
        room_to_unpack, unpack, marker_text, release_name, show_stage, wait_a_second,
        stopped,        note,   end};
    run_own_java_install(win_own_java_actions(&run.own), steps);
}
