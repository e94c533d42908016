#include "provisioning/adoptium.h"

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/java_policy.h"
#include "provisioning/failure_report.h"
#include "provisioning/https_client.h"

namespace {

constexpr size_t API_BASE_CAPACITY = 1024;
// The base address, a query and a feature number.
constexpr int URL_CAPACITY = 1280;

// An address composed from UTF-8 parts, as WinHTTP takes it.
bool widen_url(const char* url, wchar_t* out) {
    return MultiByteToWideChar(CP_UTF8, 0, url, -1, out, URL_CAPACITY) > 0;
}

// http_get_to_memory of a composed address; `error` says why when it fails.
bool fetch_answer(const char* url, char** answer, uint32_t* answer_nbytes, wchar_t* error) {
    wchar_t wide[URL_CAPACITY];
    if (!widen_url(url, wide)) {
        lstrcpynW(error, L"the address is too long", HTTP_ERROR_CAPACITY);
        return false;
    }
    return http_get_to_memory(wide, answer, answer_nbytes, error);
}

const wchar_t* or_no_answer(const wchar_t* error) {
    return error[0] ? error : L"no answer";
}

} // namespace

bool lookup_latest_release(const char* api, const char* track, ReleaseAsset* asset) {
    memset(asset, 0, sizeof *asset);
    lstrcpynA(asset->track, track, sizeof asset->track);

    char base[API_BASE_CAPACITY];
    lstrcpynA(base, api, sizeof base);

    char url[URL_CAPACITY];
    wchar_t error[HTTP_ERROR_CAPACITY] = L"";
    char* releases = nullptr;
    uint32_t releases_nbytes = 0;
    BoundedText releases_url = bounded_text(url, sizeof url);
    put_adoptium_releases_query(&releases_url, base);
    if (!fetch_answer(url, &releases, &releases_nbytes, error) ||
        !read_feature_release(releases, releases_nbytes, track, asset->feature)) {
        report_provisioning_failure(L"Adoptium could not be asked for Temurin's newest release "
                                    L"(%ls). Is %hs reachable from this computer?",
                                    or_no_answer(error), base);
        free(releases);
        return false;
    }
    free(releases);

    char* assets = nullptr;
    uint32_t assets_nbytes = 0;
    BoundedText asset_url = bounded_text(url, sizeof url);
    put_adoptium_asset_query(&asset_url, base, asset->feature, "windows", "x64");
    error[0] = L'\0';
    if (!fetch_answer(url, &assets, &assets_nbytes, error)) {
        report_provisioning_failure(L"Adoptium has no Temurin JRE %hs for Windows x64: %ls",
                                    asset->feature, error);
        return false;
    }
    AssetAnswer answer = read_release_asset(assets, assets_nbytes, asset);
    free(assets);
    if (answer == AssetAnswer::no_package) {
        report_provisioning_failure(L"Adoptium's answer has no package for Temurin JRE %hs",
                                    asset->feature);
        return false;
    }
    if (answer == AssetAnswer::incomplete) {
        report_provisioning_failure(L"Adoptium's answer for Temurin JRE %hs is not complete",
                                    asset->feature);
        return false;
    }
    return true;
}
