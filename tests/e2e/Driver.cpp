// The end-to-end tests' hands and eyes inside the Wine prefix: finds windows of other processes,
// prints what a user would see of them (rectangles, styles, child controls, message boxes, the
// save dialog) as key=value lines, and drives them (button clicks, text, keys, closing). Every
// wait has a timeout; exit code 0 = done, 1 = not found / timed out / failed, 2 = usage.
//
//   driver find|list|children|msgbox|click|settext|savedlg|key|gone|close|show|move|modules
//          SELECTOR ...
//   driver pixel X Y | syscolor INDEX | metrics | folder CSIDL
//   driver ink SELECTOR --rect L,T,R,B | textink --face F --height H --text T
//   driver restart SELECTOR --text Restart   (second instance started before the first ends?)
//   driver bench --exe PATH --runs N [--title T] [--cwd DIR] [--args A]   (start -> painted, ms)
//   driver idle --ms N   (stays on the desktop, windowless, for N ms)
// SELECTOR: [--hwnd H] [--exe FULLPATH] [--title T] [--class C] [--any] [--timeout MS]

#include "E2eText.h"
#include "platform/win32/Handle_win.h"

#include <psapi.h>
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using e2e::Quote;
using e2e::Utf8;
using malvesta::win::TObjectSelection;
using malvesta::win::TUniqueBitmap;
using malvesta::win::TUniqueFont;
using malvesta::win::TUniqueMemoryDC;
using malvesta::win::TUniqueScreenDC;

namespace {

std::map<std::wstring, std::wstring> gArgs;
std::vector<std::wstring> gPositional;

bool Has(const wchar_t* key) {
    return gArgs.count(key) != 0;
}
std::wstring Arg(const wchar_t* key, const std::wstring& fallback = {}) {
    auto it = gArgs.find(key);
    return it == gArgs.end() ? fallback : it->second;
}
long ArgInt(const wchar_t* key, long fallback) {
    return Has(key) ? std::wcstol(Arg(key).c_str(), nullptr, 0) : fallback;
}

std::string HwndText(HWND h) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(h)));
    return buf;
}

std::wstring Text(HWND h) {
    wchar_t buf[4096];
    DWORD_PTR n = 0;
    if (!SendMessageTimeoutW(h, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG,
                             2000, &n))
        return {};
    return std::wstring(buf, std::min<DWORD_PTR>(n, 4095));
}

std::wstring ClassOf(HWND h) {
    wchar_t buf[256];
    int n = GetClassNameW(h, buf, 256);
    return std::wstring(buf, static_cast<size_t>(std::max(n, 0)));
}

std::wstring ExeOf(DWORD pid) {
    e2e::Handle p(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!p)
        return {};
    wchar_t buf[MAX_PATH];
    DWORD n = MAX_PATH;
    if (!QueryFullProcessImageNameW(p.get(), 0, buf, &n))
        return {};
    return std::wstring(buf, n);
}

bool SameText(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool Matches(HWND h) {
    if (!Has(L"--any") && !IsWindowVisible(h))
        return false;
    if (Has(L"--title") && Text(h) != Arg(L"--title"))
        return false;
    if (Has(L"--class") && ClassOf(h) != Arg(L"--class"))
        return false;
    if (Has(L"--not-class") && ClassOf(h) == Arg(L"--not-class"))
        return false;
    if (Has(L"--exe")) {
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        if (!SameText(ExeOf(pid), Arg(L"--exe")))
            return false;
    }
    return true;
}

std::vector<HWND> Matching() {
    std::vector<HWND> out;
    if (Has(L"--hwnd")) {
        HWND h = reinterpret_cast<HWND>(
            static_cast<UINT_PTR>(std::wcstoull(Arg(L"--hwnd").c_str(), nullptr, 0)));
        if (IsWindow(h) && Matches(h))
            out.push_back(h);
        return out;
    }
    EnumWindows(
        [](HWND h, LPARAM p) CALLBACK -> BOOL {
            if (Matches(h))
                reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

// The first matching window, waiting up to --timeout (5 s by default).
HWND Wait() {
    DWORD timeout = static_cast<DWORD>(ArgInt(L"--timeout", 5000));
    DWORD start = GetTickCount();
    for (;;) {
        std::vector<HWND> found = Matching();
        if (!found.empty())
            return found.front();
        if (GetTickCount() - start >= timeout)
            return nullptr;
        Sleep(25);
    }
}

std::string RectText(const RECT& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%ld,%ld,%ld,%ld", r.left, r.top, r.right - r.left,
                  r.bottom - r.top);
    return buf;
}

void PrintWindowInfo(HWND h) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    LONG style = GetWindowLongW(h, GWL_STYLE);
    LONG exstyle = GetWindowLongW(h, GWL_EXSTYLE);
    RECT wr, cr;
    GetWindowRect(h, &wr);
    GetClientRect(h, &cr);
    POINT origin = {0, 0};
    ClientToScreen(h, &origin);
    std::printf("hwnd=%s\n", HwndText(h).c_str());
    std::printf("pid=%lu\n", pid);
    std::printf("exe=%s\n", Utf8(ExeOf(pid)).c_str());
    std::printf("class=%s\n", Utf8(ClassOf(h)).c_str());
    std::printf("title=%s\n", Utf8(Text(h)).c_str());
    std::printf("visible=%d\n", IsWindowVisible(h) ? 1 : 0);
    std::printf("enabled=%d\n", IsWindowEnabled(h) ? 1 : 0);
    std::printf("style=0x%08lx\n", static_cast<unsigned long>(style));
    std::printf("exstyle=0x%08lx\n", static_cast<unsigned long>(exstyle));
    std::printf("caption=%d\n", (style & WS_CAPTION) == WS_CAPTION ? 1 : 0);
    std::printf("sizeable=%d\n", (style & WS_THICKFRAME) ? 1 : 0);
    std::printf("border=%d\n", (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) ? 1 : 0);
    std::printf("popup=%d\n", (style & WS_POPUP) ? 1 : 0);
    std::printf("topmost=%d\n", (exstyle & WS_EX_TOPMOST) ? 1 : 0);
    std::printf("maximized=%d\n", IsZoomed(h) ? 1 : 0);
    std::printf("minimized=%d\n", IsIconic(h) ? 1 : 0);
    std::printf("window=%s\n", RectText(wr).c_str());
    std::printf("client=%ldx%ld\n", cr.right, cr.bottom);
    std::printf("client_origin=%ld,%ld\n", origin.x, origin.y);
    std::printf("foreground=%d\n", GetForegroundWindow() == h ? 1 : 0);
    HWND owner = GetWindow(h, GW_OWNER);
    std::printf("owner=%s\n", HwndText(owner).c_str());
    if (owner)
        std::printf("owner_enabled=%d\n", IsWindowEnabled(owner) ? 1 : 0);
}

// Descendants in z-order (which is the tab order), with rectangles relative to the top window's
// client area.
void PrintChildren(HWND top, HWND parent, int depth) {
    int order = 0;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT), ++order) {
        RECT r;
        GetWindowRect(c, &r);
        MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&r), 2);
        LONG style = GetWindowLongW(c, GWL_STYLE);
        std::printf("child depth=%d order=%d hwnd=%s id=%ld class=%s text=%s rect=%s visible=%d "
                    "tabstop=%d style=0x%08lx\n",
                    depth, order, HwndText(c).c_str(), static_cast<long>(GetDlgCtrlID(c)),
                    Quote(Utf8(ClassOf(c))).c_str(), Quote(Utf8(Text(c))).c_str(),
                    RectText(r).c_str(), IsWindowVisible(c) ? 1 : 0, (style & WS_TABSTOP) ? 1 : 0,
                    static_cast<unsigned long>(style));
        PrintChildren(top, c, depth + 1);
    }
}

HWND FindDescendant(HWND parent, const std::wstring& text, long id, const std::wstring& cls) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        bool ok = true;
        if (!text.empty()) {
            std::wstring t = Text(c);
            t.erase(std::remove(t.begin(), t.end(), L'&'), t.end());
            ok = t == text;
        }
        if (id >= 0 && GetDlgCtrlID(c) != id)
            ok = false;
        if (!cls.empty() && !SameText(ClassOf(c), cls))
            ok = false;
        if (ok)
            return c;
        if (HWND d = FindDescendant(c, text, id, cls))
            return d;
    }
    return nullptr;
}

// The pixels (0x00RRGGBB, rows top-down) of a W x H bitmap after paint(dc) drew on it.
template <class Paint> std::vector<DWORD> Grab(int w, int h, Paint&& paint) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    const TUniqueMemoryDC mem{CreateCompatibleDC(nullptr)};
    void* bits = nullptr;
    // Made after the device context, so that it is deselected and deleted before it.
    const TUniqueBitmap bmp{CreateDIBSection(mem.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0)};
    std::vector<DWORD> px;
    if (bmp) {
        px.reserve(static_cast<size_t>(w) * h);
        const TObjectSelection selected(mem.get(), bmp.get());
        paint(mem.get());
        GdiFlush();
        const auto* first = static_cast<const DWORD*>(bits);
        for (const DWORD* p = first; p != first + w * h; ++p)
            px.push_back(*p & 0xFFFFFF);
    }
    return px;
}

// Where something is drawn on a plain ground: the bounding box of the pixels that differ from
// the ground colour, moved by (dx,dy), as "L,T,R,B" (right and bottom exclusive), or "none".
std::string InkBox(const std::vector<DWORD>& px, int w, DWORD ground, long dx, long dy) {
    long left = w, top = 0, right = -1, bottom = -1;
    for (size_t i = 0; i < px.size(); ++i) {
        if (px[i] == ground)
            continue;
        const long x = static_cast<long>(i % w), y = static_cast<long>(i / w);
        if (right < 0)
            top = y;
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = y;
    }
    if (right < 0)
        return "none";
    char box[64];
    std::snprintf(box, sizeof box, "%ld,%ld,%ld,%ld", dx + left, dy + top, dx + right + 1,
                  dy + bottom + 1);
    return box;
}

// Which standard icon a message box shows: compares the screen pixels of its icon control with
// the system icons drawn on the same background.
std::string IconOf(HWND box) {
    HWND icon = nullptr;
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        LONG style = GetWindowLongW(c, GWL_STYLE);
        if (SameText(ClassOf(c), L"Static") && (style & SS_TYPEMASK) == SS_ICON) {
            icon = c;
            break;
        }
    }
    if (!icon || !IsWindowVisible(icon))
        return "none";
    RECT r;
    GetWindowRect(icon, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return "none";
    std::vector<DWORD> shown;
    {
        const TUniqueScreenDC screen{GetDC(nullptr)};
        shown = Grab(
            w, h, [&](HDC mem) { BitBlt(mem, 0, 0, w, h, screen.get(), r.left, r.top, SRCCOPY); });
    }
    if (shown.empty())
        return "none";
    DWORD bg = shown[0];
    struct Candidate {
        const char* name;
        LPCWSTR id;
    };
    const Candidate candidates[] = {{"hand", IDI_HAND},
                                    {"exclamation", IDI_EXCLAMATION},
                                    {"asterisk", IDI_ASTERISK},
                                    {"question", IDI_QUESTION}};
    std::string best = "unknown";
    long bestScore = w * h / 8 + 1;
    for (const Candidate& c : candidates) {
        std::vector<DWORD> drawn = Grab(w, h, [&](HDC mem) {
            HBRUSH brush = CreateSolidBrush(RGB((bg >> 16) & 0xFF, (bg >> 8) & 0xFF, bg & 0xFF));
            RECT all = {0, 0, w, h};
            FillRect(mem, &all, brush);
            DeleteObject(brush);
            DrawIconEx(mem, 0, 0, LoadIconW(nullptr, c.id), 0, 0, 0, nullptr,
                       DI_NORMAL | DI_DEFAULTSIZE);
        });
        long score = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            DWORD a = shown[i], b = drawn[i];
            int d = std::max({std::abs(int(a & 0xFF) - int(b & 0xFF)),
                              std::abs(int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF)),
                              std::abs(int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF))});
            if (d > 48)
                ++score;
        }
        if (score < bestScore) {
            bestScore = score;
            best = c.name;
        }
    }
    return best;
}

int Find() {
    HWND h = Wait();
    if (!h) {
        std::printf("found=0\n");
        return 1;
    }
    std::printf("found=1\n");
    PrintWindowInfo(h);
    return 0;
}

int List() {
    if (Has(L"--timeout"))
        Wait();
    for (HWND h : Matching()) {
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        std::printf("window hwnd=%s pid=%lu class=%s title=%s\n", HwndText(h).c_str(), pid,
                    Quote(Utf8(ClassOf(h))).c_str(), Quote(Utf8(Text(h))).c_str());
    }
    return 0;
}

int Children() {
    HWND h = Wait();
    if (!h)
        return 1;
    std::printf("hwnd=%s\n", HwndText(h).c_str());
    PrintChildren(h, h, 0);
    return 0;
}

int MsgBox() {
    if (!Has(L"--class"))
        gArgs[L"--class"] = L"#32770";
    HWND h = Wait();
    if (!h) {
        std::printf("found=0\n");
        return 1;
    }
    Sleep(150); // let it paint before its icon is looked at
    std::printf("found=1\n");
    PrintWindowInfo(h);
    HWND text = GetDlgItem(h, 0xFFFF);
    std::printf("text=%s\n", Quote(Utf8(text ? Text(text) : std::wstring())).c_str());
    std::printf("icon=%s\n", IconOf(h).c_str());
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (SameText(ClassOf(c), L"Button") && IsWindowVisible(c))
            std::printf("button=%s\n", Quote(Utf8(Text(c))).c_str());
    return 0;
}

int Click() {
    HWND h = Wait();
    if (!h)
        return 1;
    HWND b = FindDescendant(h, Arg(L"--text"), ArgInt(L"--id", -1), Arg(L"--child-class"));
    if (!b) {
        std::printf("clicked=0\n");
        return 1;
    }
    PostMessageW(b, BM_CLICK, 0, 0);
    std::printf("clicked=1\nbutton=%s\n", HwndText(b).c_str());
    return 0;
}

int SetText() {
    HWND h = Wait();
    if (!h)
        return 1;
    HWND e = FindDescendant(h, {}, ArgInt(L"--id", -1), Arg(L"--child-class", L"Edit"));
    if (!e)
        return 1;
    std::wstring text = Arg(L"--text");
    SendMessageTimeoutW(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG,
                        2000, nullptr);
    return 0;
}

// The save dialog: prints its title, proposed name, file types and folder; optionally types a
// name and presses Save or Cancel.
int SaveDialog() {
    if (!Has(L"--class"))
        gArgs[L"--class"] = L"#32770";
    if (!Has(L"--title"))
        gArgs[L"--title"] = L"Save As";
    HWND h = Wait();
    if (!h) {
        std::printf("found=0\n");
        return 1;
    }
    Sleep(100);
    std::printf("found=1\n");
    PrintWindowInfo(h);
    // The file name box: an edit (id 1152) or the edit inside the combo box of id 1148.
    HWND name = GetDlgItem(h, 1152);
    if (!name || !IsWindowVisible(name)) {
        HWND combo = GetDlgItem(h, 1148);
        name = combo ? FindWindowExW(combo, nullptr, L"Edit", nullptr) : nullptr;
        if (!name)
            name = combo;
    }
    HWND types = GetDlgItem(h, 1136);
    HWND folder = GetDlgItem(h, 1137);
    std::printf("filename=%s\n", Quote(Utf8(name ? Text(name) : std::wstring())).c_str());
    std::printf("filetype=%s\n", Quote(Utf8(types ? Text(types) : std::wstring())).c_str());
    if (types) {
        DWORD_PTR count = 0;
        SendMessageTimeoutW(types, CB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 2000, &count);
        std::printf("filetypes=%lu\n", static_cast<unsigned long>(count));
    }
    std::printf("folder=%s\n", Quote(Utf8(folder ? Text(folder) : std::wstring())).c_str());
    HWND readOnly = GetDlgItem(h, 1040);
    std::printf("readonly_box=%s\n", !readOnly                   ? "none"
                                     : IsWindowVisible(readOnly) ? "visible"
                                                                 : "hidden");
    if (Has(L"--name") && name) {
        std::wstring text = Arg(L"--name");
        SendMessageTimeoutW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                            SMTO_ABORTIFHUNG, 2000, nullptr);
    }
    std::wstring press = Arg(L"--press");
    if (press == L"save" || press == L"cancel") {
        HWND b = GetDlgItem(h, press == L"save" ? IDOK : IDCANCEL);
        if (!b)
            return 1;
        PostMessageW(b, BM_CLICK, 0, 0);
        std::printf("pressed=%s\n", Utf8(press).c_str());
    }
    return 0;
}

// A key typed by the user: to the window with the keyboard focus in the target's thread.
int Key() {
    HWND h = Wait();
    if (!h)
        return 1;
    UINT vk = static_cast<UINT>(ArgInt(L"--vk", VK_ESCAPE));
    std::wstring mode = Arg(L"--mode", L"input");
    DWORD tid = GetWindowThreadProcessId(h, nullptr);
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    HWND focus = GetGUIThreadInfo(tid, &info) && info.hwndFocus ? info.hwndFocus : h;
    std::printf("focus=%s class=%s\n", HwndText(focus).c_str(), Utf8(ClassOf(focus)).c_str());
    if (mode == L"input") {
        SetForegroundWindow(h);
        Sleep(50);
        INPUT in[2] = {};
        in[0].type = in[1].type = INPUT_KEYBOARD;
        in[0].ki.wVk = in[1].ki.wVk = static_cast<WORD>(vk);
        in[0].ki.wScan = in[1].ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
        in[1].ki.dwFlags = KEYEVENTF_KEYUP;
        UINT sent = SendInput(2, in, sizeof(INPUT));
        std::printf("sent=%u foreground=%d\n", sent, GetForegroundWindow() == h ? 1 : 0);
        return sent == 2 ? 0 : 1;
    }
    UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
    PostMessageW(focus, WM_KEYDOWN, vk, down);
    if (mode == L"char")
        PostMessageW(focus, WM_CHAR, static_cast<WPARAM>(ArgInt(L"--char", 27)), down);
    PostMessageW(focus, WM_KEYUP, vk, down | (1LL << 30) | (1LL << 31));
    return 0;
}

int Gone() {
    DWORD timeout = static_cast<DWORD>(ArgInt(L"--timeout", 5000));
    DWORD start = GetTickCount();
    while (!Matching().empty()) {
        if (GetTickCount() - start >= timeout) {
            std::printf("gone=0\n");
            return 1;
        }
        Sleep(25);
    }
    std::printf("gone=1\n");
    return 0;
}

int Close() {
    HWND h = Wait();
    if (!h)
        return 1;
    PostMessageW(h, WM_CLOSE, 0, 0);
    return 0;
}

int Show() {
    HWND h = Wait();
    if (!h)
        return 1;
    std::wstring cmd = Arg(L"--cmd", L"maximize");
    int sw = cmd == L"maximize" ? SW_MAXIMIZE : cmd == L"minimize" ? SW_MINIMIZE : SW_RESTORE;
    ShowWindowAsync(h, sw);
    return 0;
}

// The modules loaded in the window's process, one path a line.
int Modules() {
    HWND h = Wait();
    if (!h)
        return 1;
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    e2e::Handle p(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    if (!p)
        return 1;
    HMODULE modules[1024];
    DWORD bytes = 0;
    if (!EnumProcessModules(p.get(), modules, sizeof modules, &bytes))
        return 1;
    for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < 1024; ++i) {
        wchar_t path[MAX_PATH];
        DWORD n = GetModuleFileNameExW(p.get(), modules[i], path, MAX_PATH);
        std::printf("module=%s\n", Utf8(path, static_cast<int>(n)).c_str());
    }
    return 0;
}

int Move() {
    HWND h = Wait();
    if (!h)
        return 1;
    int x = 0, y = 0;
    if (std::swscanf(Arg(L"--to").c_str(), L"%d,%d", &x, &y) != 2)
        return 2;
    SetWindowPos(h, nullptr, x, y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
    return 0;
}

int Pixel() {
    if (gPositional.size() < 3)
        return 2;
    const TUniqueScreenDC screen{GetDC(nullptr)};
    COLORREF c =
        GetPixel(screen.get(), _wtoi(gPositional[1].c_str()), _wtoi(gPositional[2].c_str()));
    std::printf("rgb=%02x%02x%02x\n", GetRValue(c), GetGValue(c), GetBValue(c));
    return 0;
}

// Where something is drawn on a plain ground: the bounding box, in client coordinates of the
// window, of the pixels inside --rect L,T,R,B (client coordinates) that differ from the pixel at
// its top-left corner. Prints ink=L,T,R,B (right and bottom exclusive) or ink=none.
int Ink() {
    HWND h = Wait();
    if (!h)
        return 1;
    RECT r = {};
    if (std::swscanf(Arg(L"--rect").c_str(), L"%ld,%ld,%ld,%ld", &r.left, &r.top, &r.right,
                     &r.bottom) != 4 ||
        r.right <= r.left || r.bottom <= r.top)
        return 2;
    POINT origin = {r.left, r.top};
    ClientToScreen(h, &origin);
    const int w = r.right - r.left, ht = r.bottom - r.top;
    std::vector<DWORD> px;
    {
        const TUniqueScreenDC screen{GetDC(nullptr)};
        px = Grab(w, ht, [&](HDC mem) {
            BitBlt(mem, 0, 0, w, ht, screen.get(), origin.x, origin.y, SRCCOPY);
        });
    }
    if (px.empty())
        return 1;
    std::printf("ink=%s\n", InkBox(px, w, px[0], r.left, r.top).c_str());
    return 0;
}

// Where a text drawn by this process at (0,0) in a font leaves ink (see Ink):
// textink --face F --height H --text T prints ink=L,T,R,B or ink=none.
int TextInk() {
    const TUniqueFont font{CreateFontW(static_cast<int>(ArgInt(L"--height", -11)), 0, 0, 0,
                                       FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                       DEFAULT_PITCH | FF_DONTCARE, Arg(L"--face").c_str())};
    if (!font)
        return 1;
    const std::wstring text = Arg(L"--text");
    const int length = static_cast<int>(text.size());
    SIZE size = {};
    {
        const TUniqueScreenDC screen{GetDC(nullptr)};
        const TObjectSelection selected(screen.get(), font.get());
        GetTextExtentPoint32W(screen.get(), text.c_str(), length, &size);
    }
    const int w = size.cx + 16, h = size.cy + 16;
    std::vector<DWORD> px = Grab(w, h, [&](HDC mem) {
        RECT all = {0, 0, w, h};
        FillRect(mem, &all, GetSysColorBrush(COLOR_BTNFACE));
        SelectObject(mem, font.get());
        SetBkMode(mem, TRANSPARENT);
        SetTextColor(mem, GetSysColor(COLOR_BTNTEXT));
        DrawTextW(mem, text.c_str(), length, &all, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
    });
    if (px.empty())
        return 1;
    // The last pixel lies in the margin around the text: the ground.
    std::printf("ink=%s\n", InkBox(px, w, px.back(), 0, 0).c_str());
    return 0;
}

int SysColor() {
    if (gPositional.size() < 2)
        return 2;
    COLORREF c = GetSysColor(_wtoi(gPositional[1].c_str()));
    std::printf("rgb=%02x%02x%02x\n", GetRValue(c), GetGValue(c), GetBValue(c));
    return 0;
}

int Metrics() {
    std::printf("screen=%dx%d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    std::printf("virtual_origin=%d,%d\n", GetSystemMetrics(SM_XVIRTUALSCREEN),
                GetSystemMetrics(SM_YVIRTUALSCREEN));
    std::printf("min_track=%dx%d\n", GetSystemMetrics(SM_CXMINTRACK),
                GetSystemMetrics(SM_CYMINTRACK));
    RECT r = {0, 0, 600, 468};
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
    std::printf("frame_600x468=%ldx%ld\n", r.right - r.left, r.bottom - r.top);
    return 0;
}

int SpecialFolder() {
    if (gPositional.size() < 2)
        return 2;
    wchar_t path[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, _wtoi(gPositional[1].c_str()), nullptr, 0, path)))
        return 1;
    std::printf("path=%s\n", Utf8(path).c_str());
    return 0;
}

ULONGLONG FileTimeValue(const FILETIME& t) {
    return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// Clicks Restart and watches a second instance of the same program appear before the first
// process has ended.
int Restart() {
    HWND h = Wait();
    if (!h)
        return 1;
    DWORD pid1 = 0;
    GetWindowThreadProcessId(h, &pid1);
    std::wstring exe = ExeOf(pid1);
    e2e::Handle first(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid1));
    HWND b = FindDescendant(h, Arg(L"--text", L"Restart"), -1, {});
    if (!first || !b) {
        std::printf("restart=0 reason=no-button-or-process\n");
        return 1;
    }
    PostMessageW(b, BM_CLICK, 0, 0);
    DWORD timeout = static_cast<DWORD>(ArgInt(L"--timeout", 10000));
    DWORD start = GetTickCount();
    gArgs.erase(L"--hwnd");
    gArgs.erase(L"--title");
    gArgs[L"--exe"] = exe;
    HWND second = nullptr;
    DWORD pid2 = 0;
    while (!second && GetTickCount() - start < timeout) {
        for (HWND w : Matching()) {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (pid != pid1 && !SameText(ClassOf(w), L"#32770")) {
                second = w;
                pid2 = pid;
            }
        }
        if (!second)
            Sleep(10);
    }
    if (!second) {
        std::printf("restart=0 reason=no-second-window\n");
        return 1;
    }
    e2e::Handle other(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid2));
    bool ended = WaitForSingleObject(first.get(), timeout) == WAIT_OBJECT_0;
    FILETIME c1, e1, k, u, c2, e2t;
    GetProcessTimes(first.get(), &c1, &e1, &k, &u);
    GetProcessTimes(other.get(), &c2, &e2t, &k, &u);
    std::printf("restart=1\nfirst_pid=%lu\nsecond_pid=%lu\nsecond_hwnd=%s\nfirst_ended=%d\n", pid1,
                pid2, HwndText(second).c_str(), ended ? 1 : 0);
    std::printf("second_started_before_first_ended=%d\n",
                ended && FileTimeValue(c2) <= FileTimeValue(e1) ? 1 : 0);
    return 0;
}

// Keeps this process on the desktop for a while without a visible window. Wine closes its desktop
// (and its explorer process) soon after the last program using it has gone, and the next program
// then waits for a new one; a Windows desktop is always there.
int Idle() {
    HWND window =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!window)
        return 1;
    std::printf("idle=1\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(ArgInt(L"--ms", 600000)));
    DestroyWindow(window);
    return 0;
}

// Whether the window or one of its child windows still has a part to paint.
bool NeedsPaint(HWND window) {
    if (GetUpdateRect(window, nullptr, FALSE))
        return true;
    bool pending = false;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM p) CALLBACK -> BOOL {
            if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
                *reinterpret_cast<bool*>(p) = true;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&pending));
    return pending;
}

// Start -> window painted and idle, for N runs of one program; prints each run (and the part of
// it until the window was first visible) and the median in ms. The span runs from just before
// CreateProcess to the first moment at which all of these hold, checked in this order, the same
// for every program:
// 1. the program has a visible top-level window (of that title, with --title), polled every ms;
// 2. WaitForInputIdle on the process has returned (its thread waits for input with nothing left
//    in its queue);
// 3. a message sent to that window has come back (its thread is back in its message loop, so
//    whatever it was doing when the window became visible is done);
// 4. neither the window nor a visible child window has a part left to paint (else back to 2).
int Bench() {
    std::wstring exe = Arg(L"--exe");
    std::wstring cwd = Arg(L"--cwd");
    long runs = ArgInt(L"--runs", 20);
    std::vector<double> times;
    LARGE_INTEGER freq;
    QueryPerformanceFrequency(&freq);
    const auto since = [&freq](LARGE_INTEGER from) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return 1000.0 * static_cast<double>(now.QuadPart - from.QuadPart) /
               static_cast<double>(freq.QuadPart);
    };
    for (long i = 0; i < runs; ++i) {
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        std::wstring cmdline = L"\"" + exe + L"\"";
        if (Has(L"--args"))
            cmdline += L" " + Arg(L"--args");
        LARGE_INTEGER t0;
        QueryPerformanceCounter(&t0);
        if (!CreateProcessW(exe.c_str(), cmdline.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            cwd.empty() ? nullptr : cwd.c_str(), &si, &pi)) {
            std::printf("error=CreateProcess %lu\n", GetLastError());
            return 1;
        }
        e2e::Handle process(pi.hProcess);
        e2e::Handle thread(pi.hThread);
        struct Search {
            DWORD pid;
            HWND found;
        } search = {pi.dwProcessId, nullptr};
        DWORD start = GetTickCount();
        while (!search.found && GetTickCount() - start < 20000) {
            EnumWindows(
                [](HWND h, LPARAM p) CALLBACK -> BOOL {
                    auto* s = reinterpret_cast<Search*>(p);
                    DWORD pid = 0;
                    GetWindowThreadProcessId(h, &pid);
                    if (pid == s->pid && IsWindowVisible(h) &&
                        (!Has(L"--title") || Text(h) == Arg(L"--title"))) {
                        s->found = h;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&search));
            if (!search.found)
                Sleep(1);
        }
        const double shown = since(t0);
        bool ready = false;
        while (search.found && GetTickCount() - start < 20000) {
            if (WaitForInputIdle(process.get(), 20000) != 0)
                break;
            DWORD_PTR answer = 0;
            if (!SendMessageTimeoutW(search.found, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &answer))
                break;
            if (!NeedsPaint(search.found)) {
                ready = true;
                break;
            }
        }
        const double ms = since(t0);
        if (!ready) {
            std::printf("error=%s in run %ld\n",
                        search.found ? "not painted and idle" : "no window", i);
            TerminateProcess(process.get(), 1);
            return 1;
        }
        times.push_back(ms);
        std::printf("run=%ld ms=%.1f shown_ms=%.1f\n", i, ms, shown);
        PostMessageW(search.found, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process.get(), 10000) != WAIT_OBJECT_0)
            TerminateProcess(process.get(), 1);
    }
    std::sort(times.begin(), times.end());
    double median = times.empty() ? 0
                    : times.size() % 2
                        ? times[times.size() / 2]
                        : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    std::printf("median_ms=%.1f\n", median);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    for (int i = 1; i < argc; ++i) {
        std::wstring a = argv[i];
        if (a.rfind(L"--", 0) == 0) {
            bool flag = a == L"--any";
            gArgs[a] = !flag && i + 1 < argc ? argv[++i] : L"1";
        } else
            gPositional.push_back(a);
    }
    if (gPositional.empty())
        return 2;
    const std::wstring& cmd = gPositional[0];
    int rc = cmd == L"find"       ? Find()
             : cmd == L"list"     ? List()
             : cmd == L"children" ? Children()
             : cmd == L"msgbox"   ? MsgBox()
             : cmd == L"click"    ? Click()
             : cmd == L"settext"  ? SetText()
             : cmd == L"savedlg"  ? SaveDialog()
             : cmd == L"key"      ? Key()
             : cmd == L"gone"     ? Gone()
             : cmd == L"close"    ? Close()
             : cmd == L"show"     ? Show()
             : cmd == L"move"     ? Move()
             : cmd == L"modules"  ? Modules()
             : cmd == L"pixel"    ? Pixel()
             : cmd == L"ink"      ? Ink()
             : cmd == L"textink"  ? TextInk()
             : cmd == L"syscolor" ? SysColor()
             : cmd == L"metrics"  ? Metrics()
             : cmd == L"folder"   ? SpecialFolder()
             : cmd == L"restart"  ? Restart()
             : cmd == L"bench"    ? Bench()
             : cmd == L"idle"     ? Idle()
                                  : 2;
    std::fflush(stdout);
    return rc;
}
