#pragma once

#include <string>

namespace malvesta {

enum class TShowCommand { Normal, Show }; // SW_SHOWNORMAL, SW_SHOW

enum class TSpecialFolder { AppData, Desktop }; // CSIDL_APPDATA, CSIDL_DESKTOPDIRECTORY

class IShell {
public:
    virtual ~IShell() = default;

    // The shell's "open" verb on a file, program or web address, with optional parameters,
    // no owner window and no working folder. Its result is never examined.
    virtual void Open(const std::string& file, const std::string& parameters,
                      TShowCommand show) = 0;
    // The folder's path as the shell names it, or "" when it cannot.
    virtual std::string SpecialFolderPath(TSpecialFolder folder) = 0;
};

} // namespace malvesta
