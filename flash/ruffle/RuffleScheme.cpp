#include "flash/ruffle/RuffleScheme.h"

#include "codec/Hex.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace malvesta::ruffle {
namespace fs = std::filesystem;

namespace {

std::optional<std::string> DecodeSegment(std::string_view segment) {
    std::string out;
    out.reserve(segment.size());
    for (std::size_t i = 0; i < segment.size(); ++i) {
        char c = segment[i];
        if (c == '%') {
            if (i + 2 >= segment.size())
                return std::nullopt;
            int hi = HexDigitValue(segment[i + 1]);
            int lo = HexDigitValue(segment[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        // A decoded separator would let one segment name several, or a Windows-style path.
        if (c == '/' || c == '\\' || c == '\0')
            return std::nullopt;
        out.push_back(c);
    }
    if (out.empty() || out == "." || out == "..")
        return std::nullopt;
    return out;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Whether path lies below root, both canonical: compared element by element, so that
// /data/movie2 is not taken for a file below /data/movie.
bool IsBelow(const fs::path& root, const fs::path& path) {
    auto r = root.begin(), p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (r->empty() && std::next(r) == root.end())
            break; // a trailing separator of root
        if (p == path.end() || *r != *p)
            return false;
    }
    return p != path.end();
}

} // namespace

std::optional<TSchemeRequest> ParseSchemeUri(std::string_view uri, std::string_view origin) {
    TSchemeRequest request;
    if (!StartsWith(uri, origin))
        return std::nullopt;
    std::string_view rest = uri.substr(origin.size());
    if (StartsWith(rest, "/app/")) {
        request.root = TRoot::App;
        rest = rest.substr(5);
    } else if (StartsWith(rest, "/movie/")) {
        request.root = TRoot::Movie;
        rest = rest.substr(7);
    } else {
        return std::nullopt;
    }
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.empty())
        return std::nullopt;
    std::size_t start = 0;
    while (true) {
        std::size_t end = rest.find('/', start);
        auto segment = DecodeSegment(rest.substr(start, end - start));
        if (!segment)
            return std::nullopt;
        if (!request.relative.empty())
            request.relative += '/';
        request.relative += *segment;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return request;
}

std::optional<fs::path> ResolveInRoot(const fs::path& root, std::string_view relative) {
    std::error_code ec;
    fs::path canonicalRoot = fs::canonical(root, ec);
    if (ec)
        return std::nullopt;
    fs::path candidate = canonicalRoot;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = std::min(relative.find('/', start), relative.size());
        std::string_view segment = relative.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == ".." ||
            segment.find_first_of(std::string_view("\\\0:", 3)) != std::string_view::npos)
            return std::nullopt;
        candidate /= fs::path(std::string(segment));
        start = end + 1;
    }
    fs::path target = fs::canonical(candidate, ec);
    if (ec || !IsBelow(canonicalRoot, target) || !fs::is_regular_file(target, ec))
        return std::nullopt;
    return target;
}

std::optional<std::string> MovieUrl(std::string_view contentFolder, std::string_view moviePath,
                                    std::string_view origin) {
    fs::path folder = fs::path(std::string(contentFolder)).lexically_normal();
    fs::path movie = fs::path(std::string(moviePath)).lexically_normal();
    if (!folder.is_absolute() || !movie.is_absolute() || !IsBelow(folder, movie))
        return std::nullopt;
    fs::path relative = movie.lexically_relative(folder);
    std::string url = std::string(origin) + "/movie/";
    bool first = true;
    for (const auto& part : relative) {
        std::string segment = part.string();
        if (segment.empty() || segment == "." || segment == "..")
            return std::nullopt;
        if (!first)
            url += '/';
        url += EncodePath(segment);
        first = false;
    }
    return url;
}

std::string EncodePath(std::string_view path) {
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            AppendHex(out, c, 2, /*upper=*/true);
        }
    }
    return out;
}

std::string ContentTypeFor(std::string_view fileName) {
    std::size_t dot = fileName.rfind('.');
    std::size_t slash = fileName.find_last_of('/');
    std::string ext;
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
        ext = std::string(fileName.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const std::pair<const char*, const char*> kTypes[] = {
        {"html", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"wasm", "application/wasm"},
        {"ttc", "font/collection"},
        {"swf", "application/x-shockwave-flash"},
        {"json", "application/json"},
        {"map", "application/json"},
        {"xml", "application/xml"},
        {"txt", "text/plain; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"mp3", "audio/mpeg"},
        {"flv", "video/x-flv"},
    };
    for (const auto& [e, type] : kTypes)
        if (ext == e)
            return type;
    return "application/octet-stream";
}

} // namespace malvesta::ruffle
