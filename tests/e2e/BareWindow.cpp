// The start-up benchmark's yardstick for the install panel: the same visible work as the player's
// panel path, done the plain Win32 way. A window of the player's client size with its icon,
// centred, the button-face colour, a panel at (8,8) 561 x 217 drawing the label's caption in
// Tahoma 8 pt at (32,24), and two themed push buttons (common controls 6, by the manifest) at
// (32,72) and (32,103), 153 x 25, in the same font; a message loop with dialog-style keys.
// `e2e_bare_window.exe --plain`: only the window, with the system's default icon (the scenarios
// compare the player's icon with it).

#include <windows.h>

#include <commctrl.h>

#include <cwchar>

namespace {

HFONT gFont = nullptr;
const wchar_t kLabel[] = L"Please install Flash Player in order to view this content.";

LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK PanelProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        HGDIOBJ old = SelectObject(dc, gFont);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        TextOutW(dc, 32, 24, kLabel, static_cast<int>(std::wcslen(kLabel)));
        SelectObject(dc, old);
        EndPaint(hwnd, &paint);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND Button(HWND parent, const wchar_t* caption, int top, int id) {
    HWND button = CreateWindowExW(
        0, L"BUTTON", caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 32, top, 153, 25,
        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(gFont), FALSE);
    return button;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR cmdline, int show) {
    const bool plain = std::wcsstr(cmdline, L"--plain") != nullptr;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"BareWindow";
    if (!plain) {
        wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
        wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXSMICON),
                                                   GetSystemMetrics(SM_CYSMICON), 0));
    }
    RegisterClassExW(&wc);
    RECT r = {0, 0, 600, 468};
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
    int w = r.right - r.left;
    int h = r.bottom - r.top;
    HWND hwnd = CreateWindowExW(
        0, L"BareWindow", L"Bare Window", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
        (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h,
        nullptr, nullptr, instance, nullptr);
    HWND focus = nullptr;
    if (!plain) {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        gFont = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
        WNDCLASSEXW pc = {};
        pc.cbSize = sizeof pc;
        pc.lpfnWndProc = PanelProc;
        pc.hInstance = instance;
        pc.hCursor = wc.hCursor;
        pc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        pc.lpszClassName = L"BarePanel";
        RegisterClassExW(&pc);
        HWND panel = CreateWindowExW(WS_EX_CONTROLPARENT, L"BarePanel", L"",
                                     WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 8, 8, 561, 217, hwnd,
                                     nullptr, instance, nullptr);
        focus = Button(panel, L"Install Flash", 72, 101);
        Button(panel, L"Restart", 103, 102);
    }
    ShowWindow(hwnd, show);
    if (focus)
        SetFocus(focus);
    UpdateWindow(hwnd);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(hwnd, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (gFont)
        DeleteObject(gFont);
    return 0;
}
