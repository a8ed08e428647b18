#include "tools/ResultTable.h"

#include "codec/UBase64Codec.h"
#include "platform/FileFacts.h"
#include "platform/FileSystem.h"
#include "tools/ToolCommands.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace malvesta {

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

bool IsResultName(const std::string& name) {
    static constexpr std::string_view kExtension = ".qresult";
    if (name.size() <= kExtension.size())
        return false;
    for (std::size_t i = 0; i < kExtension.size(); ++i) {
        char c = name[name.size() - kExtension.size() + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kExtension[i])
            return false;
    }
    return true;
}

ResultRow RowOf(const std::string& path, const IFileSystem& files, const ICodePage& codePage) {
    ResultRow row;
    row.path = path;
    if (const auto stamp = StampOf(path)) {
        row.modified = stamp->modified;
        row.size = stamp->size;
    }
    try {
        row.text = DecodeResult(files.ReadFile(path), codePage);
    } catch (const EFOpenError& error) {
        row.error = SystemTextToUtf8(error.what());
    } catch (const EBase64Error& error) {
        row.error = std::string("no result file: ") + error.what();
    }
    return row;
}

} // namespace

std::vector<ResultRow> ResultRows(const std::vector<std::string>& arguments,
                                  const IFileSystem& files, const ICodePage& codePage) {
    std::vector<ResultRow> rows;
    for (const std::string& argument : arguments) {
        const auto stamp = StampOf(argument);
        if (!stamp || !stamp->directory) {
            rows.push_back(RowOf(argument, files, codePage));
            continue;
        }
        std::vector<std::string> names;
        try {
            names = ListFolder(argument);
        } catch (const EFOpenError& error) {
            ResultRow row;
            row.path = argument;
            row.error = SystemTextToUtf8(error.what());
            rows.push_back(row);
            continue;
        }
        std::sort(names.begin(), names.end());
        std::string folder = argument;
        if (folder.back() != kSeparator && folder.back() != '/')
            folder += kSeparator;
        for (const std::string& name : names) {
            const std::string path = folder + name;
            const auto entry = StampOf(path);
            if (IsResultName(name) && !(entry && entry->directory))
                rows.push_back(RowOf(path, files, codePage));
        }
    }
    return rows;
}

std::string UtcTime(std::int64_t seconds) {
    // Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
    std::int64_t days = seconds / 86400, rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[128];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return text;
}

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

void WriteResultTable(const std::vector<ResultRow>& rows, TableFormat format, std::ostream& out) {
    const auto modified = [](const ResultRow& r) {
        return r.modified ? UtcTime(*r.modified) : std::string();
    };
    const auto size = [](const ResultRow& r) {
        return r.size ? std::to_string(*r.size) : std::string();
    };
    switch (format) {
    case TableFormat::Csv:
        out << "path,modified,size,text,error\r\n";
        for (const ResultRow& r : rows)
            out << CsvField(SystemTextToUtf8(r.path)) << "," << modified(r) << "," << size(r) << ","
                << CsvField(r.text.value_or("")) << "," << CsvField(r.error.value_or("")) << "\r\n";
        break;
    case TableFormat::Json:
        out << "[";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const ResultRow& r = rows[i];
            out << (i ? ",\n" : "\n") << "{\"path\":" << JsonString(SystemTextToUtf8(r.path))
                << ",\"modified\":" << (r.modified ? JsonString(modified(r)) : "null")
                << ",\"size\":" << (r.size ? size(r) : "null")
                << ",\"text\":" << (r.text ? JsonString(*r.text) : "null")
                << ",\"error\":" << (r.error ? JsonString(*r.error) : "null") << "}";
        }
        out << (rows.empty() ? "]\n" : "\n]\n");
        break;
    case TableFormat::Text:
        for (const ResultRow& r : rows) {
            out << "== " << SystemTextToUtf8(r.path);
            if (r.modified || r.size)
                out << " (" << (r.modified ? modified(r) : "time unknown") << ", "
                    << (r.size ? size(r) + " bytes" : "size unknown") << ")";
            out << "\n";
            if (r.error)
                out << "FAILED: " << *r.error << "\n";
            else
                out << *r.text << (r.text->empty() || r.text->back() != '\n' ? "\n" : "");
            out << "\n";
        }
        break;
    }
}

} // namespace malvesta
