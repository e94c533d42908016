#include "win_base/network_errors.h"

#include <winhttp.h>

namespace {

struct NetworkErrorText {
    DWORD code;
    const wchar_t* text;
};

// The descriptions of Microsoft's list of ERROR_WINHTTP_* values, cut to what
// a user can act on. Codes that only a misuse of the API can cause are left out.
const NetworkErrorText network_error_texts[] = {
    {ERROR_WINHTTP_TIMEOUT, L"The request has timed out."},
    {ERROR_WINHTTP_INTERNAL_ERROR, L"An internal error has occurred."},
    {ERROR_WINHTTP_INVALID_URL, L"The URL is not valid."},
    {ERROR_WINHTTP_UNRECOGNIZED_SCHEME,
     L"The URL specified a scheme other than \"http:\" or \"https:\"."},
    {ERROR_WINHTTP_NAME_NOT_RESOLVED, L"The server name cannot be resolved."},
    {ERROR_WINHTTP_LOGIN_FAILURE, L"The login attempt failed."},
    {ERROR_WINHTTP_OPERATION_CANCELLED, L"The operation was canceled."},
    {ERROR_WINHTTP_CANNOT_CONNECT, L"The connection to the server failed."},
    {ERROR_WINHTTP_CONNECTION_ERROR,
     L"The connection with the server has been reset or terminated."},
    {ERROR_WINHTTP_SECURE_CERT_DATE_INVALID,
     L"The server's certificate is not within its validity period."},
    {ERROR_WINHTTP_SECURE_CERT_CN_INVALID,
     L"The server's certificate does not match the server name."},
    {ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED, L"The server requests client authentication."},
    {ERROR_WINHTTP_SECURE_INVALID_CA,
     L"The server's certificate chain ends in a root certificate that is not trusted."},
    {ERROR_WINHTTP_SECURE_CERT_REV_FAILED,
     L"The revocation of the server's certificate cannot be checked because the revocation "
     L"server was offline."},
    {ERROR_WINHTTP_HEADER_NOT_FOUND, L"The requested header cannot be located."},
    {ERROR_WINHTTP_INVALID_SERVER_RESPONSE, L"The server response cannot be parsed."},
    {ERROR_WINHTTP_REDIRECT_FAILED,
     L"The redirection failed because either the scheme changed or all attempts made to "
     L"redirect failed."},
    {ERROR_WINHTTP_SECURE_CHANNEL_ERROR, L"An error occurred in the secure channel."},
    {ERROR_WINHTTP_UNABLE_TO_DOWNLOAD_SCRIPT, L"The proxy auto-configuration file cannot be "
                                              L"downloaded."},
    {ERROR_WINHTTP_SECURE_INVALID_CERT, L"The server's certificate is invalid."},
    {ERROR_WINHTTP_SECURE_CERT_REVOKED, L"The server's certificate has been revoked."},
    {ERROR_WINHTTP_SECURE_FAILURE,
     L"One or more errors were found in the certificate sent by the server."},
    {ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE,
     L"The server's certificate is not valid for the requested usage."},
    {ERROR_WINHTTP_HEADER_COUNT_EXCEEDED,
     L"The response has more headers than WinHTTP could receive."},
    {ERROR_WINHTTP_HEADER_SIZE_OVERFLOW, L"The headers received exceed the size limit."},
    {ERROR_WINHTTP_CHUNKED_ENCODING_HEADER_SIZE_OVERFLOW,
     L"An overflow occurred while parsing the chunked encoding."},
    {ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW,
     L"The response exceeds an internal WinHTTP size limit."},
    // Wine's WinHTTP passes these on from its sockets where Windows gives its own.
    {WSAECONNRESET, L"Connection reset by peer."},
    {WSAETIMEDOUT, L"Connection timed out."},
    {WSAECONNREFUSED, L"Connection refused."},
};

} // namespace

const wchar_t* network_error_text(DWORD code) {
    for (const NetworkErrorText& entry : network_error_texts)
        if (entry.code == code) return entry.text;
    return nullptr;
}
