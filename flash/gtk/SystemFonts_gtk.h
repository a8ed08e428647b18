#pragma once
// The engine's device fonts made from this machine's fonts: for each device-font name the
// fonts the system's font configuration prefers for its family, in its order, read with
// FreeType. The collection is kept in the user's cache folder and made again only when those
// fonts change.

#include <filesystem>
#include <string>

namespace malvesta::ruffle {

// The collection's file, made now if the cache has none for the fonts of this machine; empty
// (with why set) when it cannot be had: no fonts, or no cache folder to keep it in.
std::filesystem::path DeviceFontCollection(std::string& why);

// The collection made from the fonts the configuration prefers, without the cache: for tests.
std::string MakeDeviceFontCollection();

} // namespace malvesta::ruffle
