// window_reader: reads what a user sees of another process's progress window
// or message box under the same wineserver, and acts on them like a user.
//
//   window_reader progress <timeout ms> <text> [percent]
//       Waits until the window of class "MavroJavaDownload" shows <text>
//       (escapes \n and \\). The painted text is compared with the same text
//       drawn here the way the window draws it. Prints the title, style,
//       outer size and position, screen size, and "bar <filled> of <width>"
//       read from the screen. With [percent], also waits for that fill.
//       Exit 0 when seen, 1 when not within the timeout.
//   window_reader box <timeout ms> <title>
//       Waits for a message box with that title; prints "title", "text" (its
//       static text control, with \n, \r and \\ for line breaks, carriage
//       returns and backslashes), "buttons" and "icon error|other" (the system's
//       error icon compared with the screen). Exit 0/1.
//   window_reader press <title>
//       Presses the OK button of that message box. Exit 0/1.
//   window_reader close-progress
//       Sends WM_CLOSE and Alt+F4's WM_SYSCOMMAND SC_CLOSE to the progress
//       window; prints "still open" or "closed". Exit 0 when it stayed open.
//   window_reader absent <ms> [file]
//       Watches for ms (with [file]: until that file exists, and half a second
//       more): exit 0 when neither a progress window nor a message box titled
//       "MavroTest" appeared, 1 (printing what) when one did, 3 when the file
//       did not appear within ms.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include <string>
#include <vector>

namespace {

constexpr wchar_t PROGRESS_CLASS[] = L"MavroJavaDownload";
constexpr wchar_t DIALOG_CLASS[] = L"#32770";
constexpr int MESSAGE_BOX_TEXT_ID = 0xFFFF;
constexpr DWORD POLL_MS = 50;

void print(const wchar_t* format, ...) {
    wchar_t line[8192];
    va_list arguments;
    va_start(arguments, format);
    _vsnwprintf(line, 8191, format, arguments);
    va_end(arguments);
    line[8191] = 0;
    char utf8[32768];
    int n = WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8, sizeof utf8, nullptr, nullptr);
    if (n <= 0) return;
    fwrite(utf8, 1, n - 1, stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

std::wstring unescape(const wchar_t* text) {
    std::wstring out;
    for (const wchar_t* p = text; *p; p++) {
        if (p[0] == L'\\' && p[1] == L'n') {
            out += L'\n';
            p++;
        } else if (p[0] == L'\\' && p[1] == L'\\') {
            out += L'\\';
            p++;
        } else {
            out += *p;
        }
    }
    return out;
}

std::wstring escape(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'\\')
            out += L"\\\\";
        else if (c == L'\n')
            out += L"\\n";
        else if (c == L'\r')
            out += L"\\r";
        else
            out += c;
    }
    return out;
}

// The pixels of a rectangle of the screen, as 32-bit 0x00RRGGBB values.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<DWORD> data;
    DWORD at(int x, int y) const { return data[(size_t)y * width + x] & 0xFFFFFF; }
};

Pixels read_pixels(HDC source, int x, int y, int width, int height) {
    Pixels pixels;
    if (width <= 0 || height <= 0) return pixels;
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
    GdiFlush();
    pixels.width = width;
    pixels.height = height;
    pixels.data.assign((DWORD*)bits, (DWORD*)bits + (size_t)width * height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return pixels;
}

DWORD rgb_of_system_colour(int index) {
    COLORREF c = GetSysColor(index);
    return ((DWORD)GetRValue(c) << 16) | ((DWORD)GetGValue(c) << 8) | GetBValue(c);
}

// The text area of a client area of this size, drawn here as the window
// draws it: system window colour, default GUI font, word-wrapped, no prefix.
Pixels draw_expected_text(const std::wstring& text, int client_width, int client_height) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client_width, client_height);
    HGDIOBJ old_bitmap = SelectObject(memory, bitmap);
    RECT client = {0, 0, client_width, client_height};
    FillRect(memory, &client, GetSysColorBrush(COLOR_WINDOW));
    SetBkMode(memory, TRANSPARENT);
    HGDIOBJ old_font = SelectObject(memory, GetStockObject(DEFAULT_GUI_FONT));
    RECT area = {16, 14, client_width - 16, client_height - 44};
    DrawTextW(memory, text.c_str(), -1, &area, DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(memory, old_font);
    Pixels pixels = read_pixels(memory, 0, 0, client_width, client_height - 44);
    SelectObject(memory, old_bitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

struct ProgressView {
    bool text_matches = false;
    int bar_filled = 0;
    int bar_width = 0;
};

ProgressView look_at_progress(HWND window, const std::wstring& text) {
    ProgressView view;
    RECT client;
    if (!GetClientRect(window, &client)) return view;
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    HDC screen = GetDC(nullptr);
    Pixels seen = read_pixels(screen, origin.x, origin.y, client.right, client.bottom);
    ReleaseDC(nullptr, screen);
    if (seen.width == 0) return view;

    Pixels expected = draw_expected_text(text, client.right, client.bottom);
    view.text_matches = expected.width == seen.width;
    for (int y = 0; y < expected.height && view.text_matches; y++)
        for (int x = 0; x < expected.width && view.text_matches; x++)
            view.text_matches = expected.at(x, y) == seen.at(x, y);

    // The bar's middle row, inside its frame and the 2-pixel gap.
    int row = client.bottom - 25;
    int left = 16 + 2;
    int right = client.right - 16 - 2;
    DWORD highlight = rgb_of_system_colour(COLOR_HIGHLIGHT);
    view.bar_width = right - left;
    for (int x = left; x < right; x++)
        if (seen.at(x, row) == highlight) view.bar_filled++;
    return view;
}

DWORD elapsed_since(DWORD start) {
    return GetTickCount() - start;
}

int wait_for_progress(DWORD timeout_ms, const std::wstring& text, int percent) {
    DWORD start = GetTickCount();
    ProgressView last;
    bool found = false;
    for (;;) {
        HWND window = FindWindowW(PROGRESS_CLASS, nullptr);
        if (window && IsWindowVisible(window)) {
            found = true;
            last = look_at_progress(window, text);
            int wanted_fill = -1;
            if (percent >= 0) wanted_fill = last.bar_width * (percent < 100 ? percent : 100) / 100;
            if (last.text_matches && (percent < 0 || last.bar_filled == wanted_fill)) {
                wchar_t title[256] = L"";
                GetWindowTextW(window, title, 256);
                RECT outer;
                GetWindowRect(window, &outer);
                print(L"title %ls", title);
                print(L"style 0x%08lX exstyle 0x%08lX",
                      (unsigned long)GetWindowLongW(window, GWL_STYLE),
                      (unsigned long)GetWindowLongW(window, GWL_EXSTYLE));
                print(L"size %ld x %ld at %ld,%ld", outer.right - outer.left,
                      outer.bottom - outer.top, outer.left, outer.top);
                print(L"screen %d x %d", GetSystemMetrics(SM_CXSCREEN),
                      GetSystemMetrics(SM_CYSCREEN));
                print(L"text %ls", escape(text).c_str());
                print(L"bar %d of %d", last.bar_filled, last.bar_width);
                return 0;
            }
        }
        if (elapsed_since(start) > timeout_ms) break;
        Sleep(POLL_MS);
    }
    print(found ? L"window shows another text or fill (bar %d of %d)" : L"no progress window",
          last.bar_filled, last.bar_width);
    return 1;
}

HWND find_box(const wchar_t* title) {
    return FindWindowW(DIALOG_CLASS, title);
}

BOOL CALLBACK collect_button(HWND child, LPARAM list) {
    wchar_t class_name[64] = L"";
    GetClassNameW(child, class_name, 64);
    if (_wcsicmp(class_name, L"Button") == 0 && IsWindowVisible(child)) {
        wchar_t caption[64] = L"";
        GetWindowTextW(child, caption, 64);
        std::wstring* names = (std::wstring*)list;
        if (!names->empty()) *names += L",";
        *names += caption;
    }
    return TRUE;
}

struct IconSearch {
    HWND control;
};

BOOL CALLBACK find_icon_control(HWND child, LPARAM search) {
    wchar_t class_name[64] = L"";
    GetClassNameW(child, class_name, 64);
    LONG style = GetWindowLongW(child, GWL_STYLE);
    if (_wcsicmp(class_name, L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON &&
        IsWindowVisible(child)) {
        ((IconSearch*)search)->control = child;
        return FALSE;
    }
    return TRUE;
}

// Whether the box's icon control shows the error icon: the system's error
// icon is drawn here on the control's own background and compared with the
// screen, pixel by pixel.
bool shows_error_icon(HWND box) {
    IconSearch search = {nullptr};
    EnumChildWindows(box, find_icon_control, (LPARAM)&search);
    if (!search.control) return false;
    RECT area;
    GetWindowRect(search.control, &area);
    int width = area.right - area.left, height = area.bottom - area.top;
    HDC screen = GetDC(nullptr);
    Pixels seen = read_pixels(screen, area.left, area.top, width, height);
    if (seen.width == 0) {
        ReleaseDC(nullptr, screen);
        return false;
    }
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    DWORD background = seen.at(0, 0);
    HBRUSH brush =
        CreateSolidBrush(RGB(background >> 16, (background >> 8) & 0xFF, background & 0xFF));
    RECT all = {0, 0, width, height};
    FillRect(memory, &all, brush);
    DeleteObject(brush);
    DrawIcon(memory, 0, 0, LoadIconW(nullptr, IDI_HAND));
    Pixels expected = read_pixels(memory, 0, 0, width, height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    int differing = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (expected.at(x, y) != seen.at(x, y)) differing++;
    return differing == 0;
}

int wait_for_box(DWORD timeout_ms, const wchar_t* title) {
    DWORD start = GetTickCount();
    for (;;) {
        HWND box = find_box(title);
        if (box && IsWindowVisible(box)) {
            static wchar_t text[40000];
            text[0] = 0;
            GetDlgItemTextW(box, MESSAGE_BOX_TEXT_ID, text, 40000);
            std::wstring buttons;
            EnumChildWindows(box, collect_button, (LPARAM)&buttons);
            print(L"title %ls", title);
            print(L"text %ls", escape(text).c_str());
            print(L"buttons %ls", buttons.c_str());
            print(L"icon %ls", shows_error_icon(box) ? L"error" : L"other");
            return 0;
        }
        if (elapsed_since(start) > timeout_ms) break;
        Sleep(POLL_MS);
    }
    print(L"no message box titled %ls", title);
    return 1;
}

int press(const wchar_t* title) {
    HWND box = find_box(title);
    if (!box) return 1;
    HWND ok = GetDlgItem(box, IDOK);
    if (!ok) return 1;
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)ok);
    return 0;
}

int close_progress_window() {
    HWND window = FindWindowW(PROGRESS_CLASS, nullptr);
    if (!window) {
        print(L"no progress window");
        return 1;
    }
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    SendMessageTimeoutW(window, WM_SYSCOMMAND, SC_CLOSE, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    Sleep(300);
    bool open = IsWindow(window) && IsWindowVisible(window);
    print(open ? L"still open" : L"closed");
    return open ? 0 : 1;
}

// Watches for `ms`, or with `until_file` until that file exists and half a
// second more. 0: nothing appeared; 1: a window appeared; 3: the file never came.
int watch_absent(DWORD ms, const wchar_t* until_file) {
    DWORD start = GetTickCount();
    DWORD file_seen_at = 0;
    bool file_seen = false;
    for (;;) {
        if (FindWindowW(PROGRESS_CLASS, nullptr)) {
            print(L"a progress window appeared");
            return 1;
        }
        if (find_box(L"MavroTest")) {
            print(L"a message box appeared");
            return 1;
        }
        if (until_file && !file_seen && GetFileAttributesW(until_file) != INVALID_FILE_ATTRIBUTES) {
            file_seen = true;
            file_seen_at = GetTickCount();
        }
        if (file_seen && elapsed_since(file_seen_at) > 500) return 0;
        if (elapsed_since(start) > ms) break;
        Sleep(POLL_MS);
    }
    if (until_file) {
        print(L"%ls did not appear", until_file);
        return 3;
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 4 && wcscmp(argv[1], L"progress") == 0)
        return wait_for_progress(wcstoul(argv[2], nullptr, 10), unescape(argv[3]),
                                 argc >= 5 ? _wtoi(argv[4]) : -1);
    if (argc == 4 && wcscmp(argv[1], L"box") == 0)
        return wait_for_box(wcstoul(argv[2], nullptr, 10), argv[3]);
    if (argc == 3 && wcscmp(argv[1], L"press") == 0) return press(argv[2]);
    if (argc == 2 && wcscmp(argv[1], L"close-progress") == 0) return close_progress_window();
    if ((argc == 3 || argc == 4) && wcscmp(argv[1], L"absent") == 0)
        return watch_absent(wcstoul(argv[2], nullptr, 10), argc == 4 ? argv[3] : nullptr);
    fprintf(stderr, "usage: window_reader progress|box|press|close-progress|absent ...\n");
    return 2;
}
