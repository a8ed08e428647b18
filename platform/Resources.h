#pragma once

#include <string>

namespace malvesta {

// Ids of the string table (resources/malvesta.rc on Windows).
enum class TStringId : unsigned { CannotSaveResult = 1 };

class IResources {
public:
    virtual ~IResources() = default;
    virtual std::string LoadText(TStringId id) const = 0;
};

} // namespace malvesta
