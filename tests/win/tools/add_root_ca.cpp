// Puts a certificate (DER or PEM file) into the ROOT store of the current
// WINEPREFIX, or takes it out again, so that HTTPS to a local test server can
// be trusted for one test run.
//
//   add_root_ca <certificate file>
//   add_root_ca --remove <certificate file>
#include <windows.h>
#include <wincrypt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

namespace {

constexpr DWORD CERTIFICATE_FILE_MAX_NBYTES = 65536;

// The DER bytes of the file, which may be PEM (base64 between header lines).
bool read_certificate(const wchar_t* path, BYTE* der, DWORD* der_nbytes) {
    static char file[CERTIFICATE_FILE_MAX_NBYTES];
    HANDLE handle =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    DWORD nbytes = 0;
    bool read = ReadFile(handle, file, sizeof file, &nbytes, nullptr);
    CloseHandle(handle);
    if (!read || nbytes == 0 || nbytes == sizeof file) return false;
    if (nbytes > 0 && (BYTE)file[0] == 0x30) { // a DER SEQUENCE
        memcpy(der, file, nbytes);
        *der_nbytes = nbytes;
        return true;
    }
    return CryptStringToBinaryA(file, nbytes, CRYPT_STRING_BASE64HEADER, der, der_nbytes, nullptr,
                                nullptr) != FALSE;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    bool remove = argc == 3 && wcscmp(argv[1], L"--remove") == 0;
    if (argc != 2 && !remove) {
        fwprintf(stderr, L"usage: add_root_ca [--remove] <certificate file>\n");
        return 2;
    }
    static BYTE der[CERTIFICATE_FILE_MAX_NBYTES];
    DWORD der_nbytes = sizeof der;
    if (!read_certificate(argv[argc - 1], der, &der_nbytes)) {
        fwprintf(stderr, L"add_root_ca: can't read a certificate from %ls\n", argv[argc - 1]);
        return 1;
    }
    if (!remove) {
        if (!CertAddEncodedCertificateToSystemStoreW(L"ROOT", der, der_nbytes)) {
            fwprintf(stderr, L"add_root_ca: not added (error %lu)\n", GetLastError());
            return 1;
        }
        return 0;
    }

    // The registry store itself: Wine's ROOT system store is a collection
    // that reports a deletion without doing it.
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0,
                                     CERT_SYSTEM_STORE_CURRENT_USER, L"ROOT");
    if (!store) {
        fwprintf(stderr, L"add_root_ca: no ROOT store (error %lu)\n", GetLastError());
        return 1;
    }
    PCCERT_CONTEXT wanted =
        CertCreateCertificateContext(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, der, der_nbytes);
    int result = 1;
    if (wanted) {
        PCCERT_CONTEXT found = CertFindCertificateInStore(
            store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted, nullptr);
        // CertDeleteCertificateFromStore frees the context it is given.
        if (found && CertDeleteCertificateFromStore(found)) result = 0;
        CertFreeCertificateContext(wanted);
    }
    CertCloseStore(store, 0);
    if (result != 0) fwprintf(stderr, L"add_root_ca: not removed (error %lu)\n", GetLastError());
    return result;
}
