// The GET on WinHTTP. Sections: the scheme rule and URL splitting, the
// handles of one GET, the transfer loop, the ranged answer, the memory mode.
#include "provisioning/https_client.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <winhttp.h>

#include "provisioning/host.h"
#include "win_base/error_text.h"

HttpTimeouts http_timeouts = HTTP_TIMEOUTS;

// How long a stop request keeps cancelling the GET's blocked calls: 2 s.
constexpr int HTTP_CANCEL_ROUNDS = 20;
constexpr DWORD HTTP_CANCEL_PAUSE_MS = 100;
constexpr DWORD HTTP_PAUSE_SLICE_MS = 100;

namespace {

// The GET in progress, so that a stop request on another thread can end it:
// Windows ends a blocked synchronous call on a request whose handle is
// closed; Wine does not, but ends the blocked receive of the thread when its
// synchronous I/O is cancelled. Either way no receive timeout is waited for.
// Whoever takes the request out under the lock closes it.
SRWLOCK current_lock = SRWLOCK_INIT;
HINTERNET current_request = nullptr;
HANDLE current_thread = nullptr; // the thread of the GET in progress
bool transfers_cancelled = false;

// False when the transfers are cancelled already; the request is then the
// caller's to close.
bool register_request(HINTERNET request) {
    HANDLE thread = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread,
                    THREAD_TERMINATE, FALSE, 0);
    AcquireSRWLockExclusive(&current_lock);
    bool cancelled = transfers_cancelled;
    if (!cancelled) {
        current_request = request;
        current_thread = thread;
        thread = nullptr;
    }
    ReleaseSRWLockExclusive(&current_lock);
    if (thread) CloseHandle(thread);
    return !cancelled;
}

// Whether the request is still the caller's to close.
bool unregister_request(HINTERNET request) {
    AcquireSRWLockExclusive(&current_lock);
    bool ours = current_request == request;
    if (ours) current_request = nullptr;
    HANDLE thread = current_thread;
    current_thread = nullptr;
    bool cancelled = transfers_cancelled;
    ReleaseSRWLockExclusive(&current_lock);
    if (thread) CloseHandle(thread);
    return ours || !cancelled;
}

bool cancelled_now() {
    AcquireSRWLockShared(&current_lock);
    bool cancelled = transfers_cancelled;
    ReleaseSRWLockShared(&current_lock);
    return cancelled || provisioning_stop_requested();
}

void set_error(wchar_t* error, const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    _vsnwprintf(error, HTTP_ERROR_CAPACITY - 1, format, arguments);
    va_end(arguments);
    error[HTTP_ERROR_CAPACITY - 1] = 0;
}

struct SplitUrl {
    bool secure;
    INTERNET_PORT port;
    wchar_t host[HTTP_HOST_CAPACITY];
    wchar_t path[HTTP_PATH_CAPACITY]; // path with the query appended
};

// Splits without escaping or unescaping. False when WinHTTP cannot split the
// URL, or when its host or its path and query do not fit their buffers.
bool split_url(const wchar_t* url, SplitUrl* out) {
    URL_COMPONENTS parts;
    memset(&parts, 0, sizeof parts);
    parts.dwStructSize = sizeof parts;
    // Lengths of -1 ask for pointers into the URL instead of copies.
    parts.dwSchemeLength = (DWORD)-1;
    parts.dwHostNameLength = (DWORD)-1;
    parts.dwUrlPathLength = (DWORD)-1;
    parts.dwExtraInfoLength = (DWORD)-1;
    if (!WinHttpCrackUrl(url, 0, 0, &parts)) return false;
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
        return false;
    if (parts.dwHostNameLength == 0 || parts.dwHostNameLength >= HTTP_HOST_CAPACITY) return false;
    DWORD path_length = parts.dwUrlPathLength + parts.dwExtraInfoLength;
    if (path_length >= HTTP_PATH_CAPACITY) return false;
    out->secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    out->port = parts.nPort;
    wmemcpy(out->host, parts.lpszHostName, parts.dwHostNameLength);
    out->host[parts.dwHostNameLength] = 0;
    if (parts.dwUrlPathLength > 0) wmemcpy(out->path, parts.lpszUrlPath, parts.dwUrlPathLength);
    if (parts.dwExtraInfoLength > 0)
        wmemcpy(out->path + parts.dwUrlPathLength, parts.lpszExtraInfo, parts.dwExtraInfoLength);
    out->path[path_length] = 0;
    return true;
}

bool is_loopback_name(const wchar_t* host) {
    return _wcsicmp(host, L"127.0.0.1") == 0 || _wcsicmp(host, L"localhost") == 0;
}

struct GetHandles {
    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;
};

void close_handles(GetHandles* handles) {
    if (handles->request) WinHttpCloseHandle(handles->request);
    if (handles->connection) WinHttpCloseHandle(handles->connection);
    if (handles->session) WinHttpCloseHandle(handles->session);
}

// Appends one piece to a memory answer. False with no text when memory ran out.
bool append_to_memory(HttpSink* sink, const char* piece, DWORD piece_nbytes, const wchar_t* url,
                      wchar_t* error) {
    uint32_t capacity = http_memory_capacity_for(sink->length, sink->capacity, piece_nbytes);
    if (capacity == 0) {
        set_error(error, L"%ls answered too much", url);
        return false;
    }
    if (capacity != sink->capacity) {
        char* grown = (char*)realloc(sink->buffer, capacity);
        if (!grown) return false;
        sink->buffer = grown;
        sink->capacity = capacity;
    }
    memcpy(sink->buffer + sink->length, piece, piece_nbytes);
    sink->length += piece_nbytes;
    sink->buffer[sink->length] = 0;
    return true;
}

bool transfer(HINTERNET request, HttpSink* sink, const wchar_t* url, wchar_t* error) {
    // GETs run only on the thread that prepares the Java start.
    static char piece[HTTP_READ_PIECE_NBYTES];
    ULONGLONG last_keep_alive = GetTickCount64();
    DownloadProgress progress = {};
    for (;;) {
        if (cancelled_now()) {
            set_error(error, L"the download of %ls was stopped", url);
            sink->end = DOWNLOAD_END_FINAL;
            return false;
        }
        if (provisioning_host.transfer_step)
            provisioning_host.transfer_step(&progress, sink->file != nullptr, sink->received,
                                            sink->expected);
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request, &available)) {
            set_error(error, L"the download of %ls broke off: %ls", url,
                      system_error_text(GetLastError()));
            sink->end = DOWNLOAD_END_BROKE;
            return false;
        }
        if (available == 0) break;
        DWORD wanted = available < HTTP_READ_PIECE_NBYTES ? available : HTTP_READ_PIECE_NBYTES;
        DWORD got = 0;
        if (!WinHttpReadData(request, piece, wanted, &got)) {
            set_error(error, L"the download of %ls broke off: %ls", url,
                      system_error_text(GetLastError()));
            sink->end = DOWNLOAD_END_BROKE;
            return false;
        }
        if (got == 0) {
            set_error(error, L"the download of %ls broke off: %ls", url,
                      system_error_text(ERROR_WINHTTP_CONNECTION_ERROR));
            sink->end = DOWNLOAD_END_BROKE;
            return false;
        }
        sink->received += got;
        // A hash that refuses a piece fails when it is finished; the caller
        // checks that.
        if (sink->hash) BCryptHashData(sink->hash, (PUCHAR)piece, got, 0);
        if (sink->file) {
            DWORD written = 0;
            if (!WriteFile(sink->file, piece, got, &written, nullptr) || written != got) {
                DWORD code = GetLastError();
                set_error(error, L"can't write the download: %ls",
                          system_error_text(code ? code : ERROR_DISK_FULL));
                return false;
            }
        } else if (!append_to_memory(sink, piece, got, url, error)) {
            return false;
        }
        ULONGLONG now = GetTickCount64();
        if (now - last_keep_alive > HTTP_KEEP_ALIVE_MS) {
            provisioning_heartbeat();
            last_keep_alive = now;
        }
    }
    // WinHTTP ends a body that the server cut short like a complete one; the
    // length the server announced tells the two apart.
    if (sink->expected != 0 && sink->received != sink->expected) {
        set_error(error, L"the download of %ls broke off: %ls", url,
                  system_error_text(ERROR_WINHTTP_CONNECTION_ERROR));
        sink->end = DOWNLOAD_END_BROKE;
        return false;
    }
    sink->end = DOWNLOAD_END_COMPLETE;
    return true;
}

// A header as ASCII text in `out` (`capacity` bytes); false when the answer
// has none, or one that is longer or not ASCII.
bool query_ascii_header(HINTERNET request, DWORD header, char* out, size_t capacity) {
    wchar_t wide[CONTENT_RANGE_MAX_NBYTES + 1];
    DWORD size = sizeof wide;
    if (capacity > CONTENT_RANGE_MAX_NBYTES + 1 ||
        !WinHttpQueryHeaders(request, header, WINHTTP_HEADER_NAME_BY_INDEX, wide, &size,
                             WINHTTP_NO_HEADER_INDEX))
        return false;
    size_t length = size / sizeof(wchar_t);
    if (length >= capacity) return false;
    for (size_t i = 0; i < length; i++) {
        if (wide[i] < 0x20 || wide[i] > 0x7e) return false;
        out[i] = (char)wide[i];
    }
    out[length] = 0;
    return true;
}

// Judges the answer to a GET for the rest from `sink->received`. True when
// its body continues the bytes kept; `sink->expected` is then the whole
// length. Otherwise `error` and `sink->end` say why.
bool take_ranged_answer(HINTERNET request, DWORD status, HttpSink* sink, const wchar_t* url,
                        wchar_t* error) {
    char content_range[CONTENT_RANGE_MAX_NBYTES + 1];
    bool named = query_ascii_header(request, WINHTTP_QUERY_CONTENT_RANGE, content_range,
                                    sizeof content_range);
    uint64_t complete = 0;
    RangedAnswer answer = ranged_answer(status, named ? content_range : nullptr, sink->received,
                                        sink->expected, &complete);
    if (answer == RANGED_ANSWER_REFUSED) {
        set_error(error, L"HTTP %lu for %ls", status, url);
        sink->end = DOWNLOAD_END_UNANSWERED;
        return false;
    }
    if (answer == RANGED_ANSWER_START_OVER) {
        set_error(error, L"%ls did not send the rest from byte %I64u (HTTP %lu, %hs)", url,
                  sink->received, status, named ? content_range : "no Content-Range");
        sink->end = DOWNLOAD_END_START_OVER;
        return false;
    }
    if (complete == 0) {
        DWORD part_length = 0;
        DWORD size = sizeof part_length;
        if (WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                                WINHTTP_HEADER_NAME_BY_INDEX, &part_length, &size,
                                WINHTTP_NO_HEADER_INDEX))
            complete = sink->received + part_length;
    }
    sink->expected = complete;
    return true;
}

} // namespace

void http_cancel_transfers() {
    AcquireSRWLockExclusive(&current_lock);
    transfers_cancelled = true;
    HINTERNET request = current_request;
    current_request = nullptr;
    ReleaseSRWLockExclusive(&current_lock);
    if (request) WinHttpCloseHandle(request);
    // A call that had got past its handle before the close may still block;
    // the GET's thread is cancelled until it has let go of the request.
    for (int round = 0; round < HTTP_CANCEL_ROUNDS; round++) {
        AcquireSRWLockShared(&current_lock);
        HANDLE thread = current_thread;
        if (thread) CancelSynchronousIo(thread);
        ReleaseSRWLockShared(&current_lock);
        if (!thread) return;
        Sleep(HTTP_CANCEL_PAUSE_MS);
    }
}

uint32_t http_memory_capacity_for(uint32_t length, uint32_t capacity, uint32_t piece_nbytes) {
    uint64_t need = (uint64_t)length + piece_nbytes + 1;
    if (need <= capacity) return capacity;
    if (need * 2 > HTTP_MEMORY_CAP_NBYTES) return 0;
    return (uint32_t)(need * 2);
}

bool http_get(const wchar_t* url, HttpSink* sink, wchar_t* error) {
    error[0] = 0;
    sink->end = DOWNLOAD_END_FINAL;
    bool ranged = sink->resume && sink->file && sink->received > 0;
    wchar_t range_header[48] = L"";
    if (ranged) _snwprintf(range_header, 47, L"Range: bytes=%I64u-\r\n", sink->received);
    SplitUrl split;
    if (!split_url(url, &split)) {
        set_error(error, L"not an address: %ls", url);
        return false;
    }
    // Decided before any handle exists, so a refused URL causes no traffic.
    if (!split.secure && !is_loopback_name(split.host)) {
        set_error(error, L"not an https address: %ls", url);
        return false;
    }

    GetHandles handles;
    handles.session = WinHttpOpen(HTTP_USER_AGENT, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (!handles.session) // before Windows 8.1 there is no automatic proxy
        handles.session = WinHttpOpen(HTTP_USER_AGENT, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                      WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (!handles.session) {
        set_error(error, L"WinHTTP: %ls", system_error_text(GetLastError()));
        return false;
    }
    WinHttpSetTimeouts(handles.session, http_timeouts.resolve_ms, http_timeouts.connect_ms,
                       http_timeouts.send_ms, http_timeouts.receive_ms);

    bool ok = false;
    handles.connection = WinHttpConnect(handles.session, split.host, split.port, 0);
    if (handles.connection)
        handles.request =
            WinHttpOpenRequest(handles.connection, L"GET", split.path[0] ? split.path : L"/",
                               nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                               split.secure ? WINHTTP_FLAG_SECURE : 0);
    // Redirects are WinHTTP's own default policy, which never leads from
    // HTTPS to HTTP. Plain HTTP is allowed for the loopback host alone, so a
    // plain answer may not send the client anywhere else: such a redirect
    // comes back as its own status.
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    bool registered = handles.request && register_request(handles.request);
    if (!registered) {
        set_error(error, L"%ls: %ls", url,
                  system_error_text(handles.request ? ERROR_WINHTTP_OPERATION_CANCELLED
                                                    : GetLastError()));
    } else if ((!split.secure && !WinHttpSetOption(handles.request, WINHTTP_OPTION_REDIRECT_POLICY,
                                                   &never, sizeof never)) ||
               !WinHttpSendRequest(handles.request,
                                   ranged ? range_header : WINHTTP_NO_ADDITIONAL_HEADERS,
                                   ranged ? (DWORD)-1 : 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
               !WinHttpReceiveResponse(handles.request, nullptr)) {
        set_error(error, L"%ls: %ls", url, system_error_text(GetLastError()));
        sink->end = DOWNLOAD_END_UNANSWERED;
    } else {
        DWORD status = 0;
        DWORD size = sizeof status;
        WinHttpQueryHeaders(handles.request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
        if (!split.secure && status >= 300 && status < 400) {
            set_error(error, L"HTTP %lu for %ls: a plain http address is not followed elsewhere",
                      status, url);
        } else if (ranged) {
            if (take_ranged_answer(handles.request, status, sink, url, error))
                ok = transfer(handles.request, sink, url, error);
        } else if (status != 200) {
            set_error(error, L"HTTP %lu for %ls", status, url);
            sink->end = DOWNLOAD_END_UNANSWERED;
        } else {
            DWORD content_length = 0;
            size = sizeof content_length;
            if (WinHttpQueryHeaders(
                    handles.request, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                    WINHTTP_HEADER_NAME_BY_INDEX, &content_length, &size, WINHTTP_NO_HEADER_INDEX))
                sink->expected = content_length;
            ok = transfer(handles.request, sink, url, error);
        }
    }
    if (registered && !unregister_request(handles.request)) handles.request = nullptr;
    if (!ok && cancelled_now()) {
        set_error(error, L"the download of %ls was stopped", url);
        sink->end = DOWNLOAD_END_FINAL;
    }
    close_handles(&handles);
    return ok;
}

bool http_pause(uint32_t pause_ms, const HttpSink& sink, const wchar_t* url, wchar_t* error) {
    HANDLE stop = provisioning_host.stop_signal ? provisioning_host.stop_signal() : nullptr;
    ULONGLONG start = GetTickCount64();
    ULONGLONG last_keep_alive = 0;
    DownloadProgress progress = {};
    for (;;) {
        if (cancelled_now()) {
            set_error(error, L"the download of %ls was stopped", url);
            return false;
        }
        ULONGLONG now = GetTickCount64();
        if (now - start >= pause_ms) return true;
        if (last_keep_alive == 0 || now - last_keep_alive > HTTP_KEEP_ALIVE_MS) {
            provisioning_heartbeat();
            last_keep_alive = now;
        }
        if (provisioning_host.transfer_step)
            provisioning_host.transfer_step(&progress, sink.file != nullptr, sink.received,
                                            sink.expected);
        // Short slices, so that the window keeps answering and a cancel that
        // sets no event is seen soon.
        DWORD slice = (DWORD)(pause_ms - (now - start));
        if (slice > HTTP_PAUSE_SLICE_MS) slice = HTTP_PAUSE_SLICE_MS;
        if (stop)
            WaitForSingleObject(stop, slice);
        else
            Sleep(slice);
    }
}

bool http_get_to_memory(const wchar_t* url, char** answer, uint32_t* answer_nbytes,
                        wchar_t* error) {
    *answer = nullptr;
    if (answer_nbytes) *answer_nbytes = 0;
    HttpSink sink;
    bool ok = http_get(url, &sink, error) && sink.length > 0;
    if (!ok) {
        free(sink.buffer);
        if (error[0] == 0) set_error(error, L"%ls answered nothing", url);
        return false;
    }
    *answer = sink.buffer;
    if (answer_nbytes) *answer_nbytes = sink.length;
    return true;
}
