#include "app/InstallPanelParts_win.h"

#include "platform/win32/AnsiText_win.h"
#include "platform/win32/SystemLibrary_win.h"
#include "resources/MainFormLayout.h"

#include <commctrl.h>

#include <string>

namespace malvesta::win {

namespace {

// Version 6 of the common controls, as the manifest asks, draws the panel's label and buttons.
// It is loaded only for the panel: a player with a movie shows none of its controls (the save
// dialog brings them along itself).
void LoadCommonControls() {
    using InitCommonControlsExFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    HMODULE controls = AssemblyLibrary(L"comctl32.dll");
    if (!controls)
        return;
    const auto init = reinterpret_cast<InitCommonControlsExFn>(
        reinterpret_cast<void*>(::GetProcAddress(controls, "InitCommonControlsEx")));
    const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_STANDARD_CLASSES};
    if (init)
        init(&classes);
}

// Draws the panel's captions once, off screen, in the font they are shown in, so that the first
// paint of the label and the buttons finds their glyphs already rendered.
void RenderCaptions(HDC screen, HGDIOBJ font, const std::wstring& label, SIZE extent) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = extent.cx;
    info.bmiHeader.biHeight = -extent.cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32; // as the window's own surface
    void* bits = nullptr;
    // Made before the device context, so that it is deleted after it.
    const TUniqueBitmap bitmap{
        ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0)};
    const TUniqueMemoryDC dc{::CreateCompatibleDC(screen)};
    if (!bitmap || !dc)
        return;
    ::SelectObject(dc.get(), bitmap.get());
    ::SelectObject(dc.get(), font);
    ::SetBkMode(dc.get(), TRANSPARENT);
    for (const std::wstring& text :
         {label, AnsiToWide(layout::kInstallCaption), AnsiToWide(layout::kRestartCaption)})
        ::TextOutW(dc.get(), 0, 0, text.c_str(), static_cast<int>(text.size()));
}

} // namespace

TInstallPanelParts MakeInstallPanelParts() {
    using namespace layout;
    LoadCommonControls();
    // The theme blends the buttons' images through msimg32, which their first paint would load.
    SystemLibrary(L"msimg32.dll");

    TInstallPanelParts parts;
    parts.font.reset(::CreateFontW(kFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                   DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                   DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                   AnsiToWide(kFontFace).c_str()));
    parts.labelCaption = AnsiToWide(kLabel1Caption);
    const std::wstring& label = parts.labelCaption;
    if (TUniqueScreenDC dc{::GetDC(nullptr)}) {
        const HGDIOBJ font = parts.font ? parts.font.get() : ::GetStockObject(SYSTEM_FONT);
        {
            const TObjectSelection selected(dc.get(), font);
            ::GetTextExtentPoint32W(dc.get(), label.c_str(), static_cast<int>(label.size()),
                                    &parts.labelExtent);
        }
        RenderCaptions(dc.get(), font, label, parts.labelExtent);
    }
    return parts;
}

TInstallPanelPartsAhead::~TInstallPanelPartsAhead() {
    Join();
}

void TInstallPanelPartsAhead::Start() noexcept {
    if (FThread || FParts)
        return;
    // Without a second thread Take makes the parts.
    FThread.reset(::CreateThread(nullptr, 0, &TInstallPanelPartsAhead::Run, this, 0, nullptr));
}

DWORD WINAPI TInstallPanelPartsAhead::Run(void* self) {
    try {
        static_cast<TInstallPanelPartsAhead*>(self)->FParts = MakeInstallPanelParts();
    } catch (...) {
        // Made again, with its error, by Take on the window's thread.
    }
    return 0;
}

TInstallPanelParts TInstallPanelPartsAhead::Take() {
    Join();
    if (!FParts)
        return MakeInstallPanelParts();
    TInstallPanelParts parts = std::move(*FParts);
    FParts.reset();
    return parts;
}

void TInstallPanelPartsAhead::Join() noexcept {
    if (!FThread)
        return;
    ::WaitForSingleObject(FThread.get(), INFINITE);
    FThread.reset();
}

} // namespace malvesta::win
