#pragma once
// malvesta-tool result table: many result files decoded at once, one row per file.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace malvesta {

class ICodePage;
class IFileSystem;

struct ResultRow {
    std::string path;                     // as given or found, 8-bit
    std::optional<std::int64_t> modified; // seconds since 1970 UTC
    std::optional<std::uint64_t> size;
    std::optional<std::string> text;  // the decoded result text as UTF-8
    std::optional<std::string> error; // why it could not be decoded (UTF-8)
};

enum class TableFormat { Text, Csv, Json };

// The rows for the arguments: a file gives its own row, a folder one row per ".qresult" file
// directly inside it (any letter case; not its subfolders), sorted by name. An argument that is
// neither gives a row with its error.
std::vector<ResultRow> ResultRows(const std::vector<std::string>& arguments,
                                  const IFileSystem& files, const ICodePage& codePage);

// The time as "YYYY-MM-DDTHH:MM:SSZ".
std::string UtcTime(std::int64_t seconds);

// A CSV field, quoted when it holds a comma, a quote, CR or LF (quotes doubled).
std::string CsvField(const std::string& text);

void WriteResultTable(const std::vector<ResultRow>& rows, TableFormat format, std::ostream& out);

} // namespace malvesta
