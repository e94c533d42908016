// The progress window of the application profile: one window of the class
// "MavroJavaDownload", painted from progress_state, that the user cannot
// close. The server profile builds the same calls as no-ops.
#include "win/progress.h"

#include <stdarg.h>

#include "win/profile.h"
#include "win_base/text.h"

ProgressState progress_state = {nullptr, {0}, -1};

#if LAUNCHER_APPLICATION_PROFILE

namespace {

constexpr wchar_t WINDOW_CLASS[] = L"MavroJavaDownload";
constexpr int WINDOW_WIDTH = 500;
constexpr int WINDOW_HEIGHT = 180;
constexpr int MARGIN = 16;
constexpr int TEXT_TOP = 14;
constexpr int TEXT_BOTTOM_GAP = 44; // room below the text for the bar
constexpr int BAR_TOP_GAP = 34;     // the bar's top, from the client bottom
constexpr int BAR_INSET = 2;        // between the frame and the fill

void paint(HWND window) {
    PAINTSTRUCT paint_info;
    HDC dc = BeginPaint(window, &paint_info);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT text = {MARGIN, TEXT_TOP, client.right - MARGIN, client.bottom - TEXT_BOTTOM_GAP};
    DrawTextW(dc, progress_state.text, -1, &text, DT_WORDBREAK | DT_NOPREFIX);
    RECT bar = {MARGIN, client.bottom - BAR_TOP_GAP, client.right - MARGIN, client.bottom - MARGIN};
    FrameRect(dc, &bar, GetSysColorBrush(COLOR_GRAYTEXT));
    if (progress_state.percent >= 0) {
        InflateRect(&bar, -BAR_INSET, -BAR_INSET);
        int filled = progress_state.percent < 100 ? progress_state.percent : 100;
        bar.right = bar.left + (bar.right - bar.left) * filled / 100;
        FillRect(dc, &bar, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    SelectObject(dc, old_font);
    EndPaint(window, &paint_info);
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT:
        paint(window);
        return 0;
    case WM_ERASEBKGND:
        return 1; // paint fills the whole client area itself: nothing flickers
    case WM_CLOSE:
        return 0; // Alt+F4 and the like: the installation goes on
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

// A class left registered by an earlier window of this process is reused.
void create_window() {
    HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = module;
    window_class.hIcon = LoadIconW(module, MAKEINTRESOURCEW(1));
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = WINDOW_CLASS;
    if (!RegisterClassW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
    int x = (GetSystemMetrics(SM_CXSCREEN) - WINDOW_WIDTH) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - WINDOW_HEIGHT) / 2;
    progress_state.window =
        CreateWindowExW(0, WINDOW_CLASS, profile.product, WS_CAPTION, x, y, WINDOW_WIDTH,
                        WINDOW_HEIGHT, nullptr, nullptr, module, nullptr);
    if (!progress_state.window) return;
    ShowWindow(progress_state.window, SW_SHOWNORMAL);
    SetForegroundWindow(progress_state.window);
}

} // namespace

void show_progress(int percent, const wchar_t* format, ...) {
    if (!progress_state.window) create_window();
    va_list arguments;
    va_start(arguments, format);
    format_text(progress_state.text, PROGRESS_TEXT_CAPACITY, format, arguments);
    va_end(arguments);
    progress_state.percent = percent;
    if (progress_state.window) {
        InvalidateRect(progress_state.window, nullptr, FALSE);
        UpdateWindow(progress_state.window);
    }
    pump_window_messages();
}

void close_progress() {
    if (!progress_state.window) return;
    DestroyWindow(progress_state.window);
    progress_state.window = nullptr;
    pump_window_messages();
}

void pump_window_messages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

#else

void show_progress(int, const wchar_t*, ...) {}
void close_progress() {}
void pump_window_messages() {}

#endif
