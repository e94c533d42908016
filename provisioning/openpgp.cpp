#include "provisioning/openpgp.h"

#include <windows.h>
#include <stdlib.h>

#include "common/adoptium_key.h"
#include "common/java_version.h"
#include "common/openpgp_signature.h"
#include "provisioning/digest.h"
#include "provisioning/failure_report.h"
#include "provisioning/host.h"
#include "provisioning/https_client.h"
#include "provisioning/rsa_verify.h"
#include "win_base/text.h"

namespace {

constexpr int LINK_CAPACITY = 2048; // UTF-16 units

// Seconds since 1970, UTC.
uint64_t unix_time_now() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks;
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    return (ticks.QuadPart - 116444736000000000ULL) / 10000000ULL;
}

// Reads the signature file and checks it against the archive; on refusal
// `reason` (kSignatureReasonCapacity bytes) says why.
bool signature_verifies(const uint8_t* archive, size_t archive_nbytes, const uint8_t* file,
                        size_t file_nbytes, char* reason) {
    // Provisioning runs on one thread at a time; the decoded packet (64 KiB)
    // is better kept off that thread's stack.
    static SignatureFile signature_file;
    SignatureFile* signature = &signature_file;
    bool verified = false;
    SignatureReason refusal;
    if (!read_signature_file(file, file_nbytes, ArmorRules::byte_search, unix_time_now(), signature,
                             &refusal)) {
        format_signature_reason(refusal, reason, kSignatureReasonCapacity);
    } else {
        const SignatureCheck& check = signature->check;
        ByteRange ranges[] = {{archive, archive_nbytes},
                              {check.hashed_part, check.hashed_part_nbytes},
                              {check.hash_trailer, sizeof check.hash_trailer}};
        uint8_t digest[DIGEST_MAX_NBYTES];
        size_t digest_nbytes = 0;
        verified =
            compute_digest(check.hash_algorithm, ranges, 3, digest, &digest_nbytes, reason,
                           kSignatureReasonCapacity) &&
            rsa_signature_matches(kAdoptiumKeyModulus, check.hash_algorithm, digest, digest_nbytes,
                                  check.signature, reason, kSignatureReasonCapacity);
    }
    return verified;
}

} // namespace

bool verify_openpgp_signature(const uint8_t* archive, size_t archive_nbytes,
                              const ReleaseAsset& asset, const wchar_t* product) {
    if (!asset.signature_link[0]) {
        report_provisioning_failure(
            L"Adoptium's answer names no GPG signature for %hs: not used. "
            L"Install Java " RECOMMENDED_JAVA_TEXT L" or later yourself, then start %ls again.",
            asset.name, product);
        return false;
    }

    wchar_t link[LINK_CAPACITY];
    wchar_t error[HTTP_ERROR_CAPACITY] = L"";
    HttpSink sink;
    bool fetched = false;
    if (MultiByteToWideChar(CP_UTF8, 0, asset.signature_link, -1, link, LINK_CAPACITY) > 0)
        fetched = http_get(link, &sink, error);
    else
        lstrcpynW(error, L"the address is too long", HTTP_ERROR_CAPACITY);
    if (!fetched || sink.length == 0) {
        const wchar_t* reason = error[0] ? error : L"no answer";
        report_provisioning_failure(
            L"The GPG signature of %hs could not be downloaded (%hs): %ls%ls Not used.", asset.name,
            asset.signature_link, reason, sentence_stop(reason));
        free(sink.buffer);
        return false;
    }

    char reason[kSignatureReasonCapacity] = "";
    bool verified = signature_verifies(archive, archive_nbytes, (const uint8_t*)sink.buffer,
                                       sink.length, reason);
    free(sink.buffer);
    if (!verified) {
        report_provisioning_failure(
            L"%hs is not signed by Adoptium's signing key %hs (%hs): not "
            L"used. Install Java " RECOMMENDED_JAVA_TEXT L" or later yourself, then start %ls "
            L"again.",
            asset.name, kAdoptiumKeyFingerprint, reason, product);
        return false;
    }
    provisioning_log(L"%hs is signed by Adoptium's signing key", asset.name);
    return true;
}
