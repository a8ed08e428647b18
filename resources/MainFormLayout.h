#pragma once
// The main window's layout: positions, sizes, captions and tab order of its components.

namespace malvesta::layout {

struct Box {
    int left, top, width, height;
};

inline constexpr int kClientWidth = 600;
inline constexpr int kClientHeight = 468;
inline constexpr const char* kCaption = "Malvesta";
inline constexpr const char* kFontFace = "Tahoma";
inline constexpr int kFontHeight = -11; // 8 pt

inline constexpr Box kInstallPanel = {8, 8, 561, 217};
// Positions inside the panel.
inline constexpr Box kLabel1 = {32, 24, 0, 0}; // auto-sized to its caption
inline constexpr const char* kLabel1Caption =
    "Please install Flash Player in order to view this content.";
inline constexpr Box kInstallButton = {32, 72, 153, 25}; // tab order 0
inline constexpr const char* kInstallCaption = "Install Flash";
inline constexpr Box kRestartButton = {32, 103, 153, 25}; // tab order 1
inline constexpr const char* kRestartCaption = "Restart";

inline constexpr const char* kSaveFilter = "Quiz Result Files(*.qresult)|*.qresult";
inline constexpr const char* kResultExtension = ".qresult";
inline constexpr const char* kDefaultResultSuffix = "_report.qresult";

inline constexpr const char* kCannotSaveResult = "Cannot save quiz result file.";

} // namespace malvesta::layout
