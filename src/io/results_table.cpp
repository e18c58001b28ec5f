/*
 * Turns results text into a ResultsTable of trimmed string cells and builds chart trends from it.
 * ParseResultsTable takes the first non-blank line as the header and hands each later line to
 * AddRow, which insists on one cell per header name. ParseResultsRows does the same for text after
 * an already parsed header, with line numbers given by the caller. Cells stay text until number()
 * converts one on demand. ExtendTrend keeps its place in a GrowingTrend, so appended rows add
 * points without redoing the earlier ones, and TrendOf is one such extension from an empty trend.
 */
#include "io/results_table.h"

#include <charconv>
#include <cmath>

#include "core/error.h"
#include "io/file_checks.h"
#include "io/line_ends.h"

namespace tower {

namespace {

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // A cell of blanks only becomes empty.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    // For "  ab \t", first is 2 and last is 3, giving "ab".
    return text.substr(first, last - first + 1);
}

std::vector<std::string> Cells(std::string_view line) {
    std::vector<std::string> cells;
    for (;;) {
        const auto comma = line.find(',');
        // substr up to npos takes the rest, so "a,,b" gives "a", "", "b", an empty line gives one
        // empty cell and a trailing comma gives a last empty cell.
        cells.emplace_back(Trimmed(line.substr(0, comma)));
        if (comma == std::string_view::npos) return cells;
        line.remove_prefix(comma + 1);
    }
}

}  // namespace

std::optional<double> ResultsTable::number(std::size_t row, std::size_t column) const {
    // at() throws std::out_of_range for a row or column outside the table.
    const std::string& cell = rows.at(row).at(column);
    if (cell.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    // The end check refuses trailing text such as "12abc"; isfinite refuses "inf" and "nan", which
    // from_chars accepts.
    if (ec != std::errc() || end != cell.data() + cell.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::size_t> ResultsTable::columnIndex(std::string_view name) const {
    const std::string_view wanted = Trimmed(name);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Exact match, so with two columns of the same name the first wins.
        if (columns[i] == wanted) return i;
    }
    return std::nullopt;
}

TrendSegments TrendOf(const ResultsTable& table, std::size_t column) {
    GrowingTrend trend;
    ExtendTrend(trend, table, column);
    return std::move(trend.segments);
}

void ExtendTrend(GrowingTrend& trend, const ResultsTable& table, std::size_t column) {
    const std::optional<std::size_t> indexColumn = table.columnIndex("FileNumber");
    // Rows already taken are skipped, so each row adds at most one point.
    for (std::size_t r = trend.rows; r < table.rows.size(); ++r) {
        std::optional<double> index = static_cast<double>(r + 1);
        if (indexColumn) index = table.number(r, *indexColumn);
        // A row without a numeric FileNumber is passed over without closing the segment.
        if (!index) continue;
        const std::optional<double> value = table.number(r, column);
        if (!value) {
            // A missing value closes the segment: values 1, empty, 3 on rows 1 to 3 give the
            // segments [(1,1)] and [(3,3)].
            trend.open = false;
            continue;
        }
        if (!trend.open) trend.segments.emplace_back();
        trend.segments.back().push_back({*index, *value});
        trend.open = true;
    }
    trend.rows = table.rows.size();
}

namespace {

// Calls `take` with each line of `text` that is not blank, without its line
// end, and its number; the last line needs no line end.
template <class F>
void ForEachLine(std::string_view text, int firstLine, F&& take) {
    // Blank lines still advance the count, so numbers match the file's lines.
    for (int lineNumber = firstLine; !text.empty(); ++lineNumber) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its line end; then the rest of the text is taken.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (Trimmed(line).empty()) continue;
        take(line, lineNumber);
    }
}

void AddRow(ResultsTable& table, std::string_view line, std::string_view source, int lineNumber) {
    std::vector<std::string> cells = Cells(line);
    // A header of 3 names and the row "1,2" give "line N: 2 values, the header names 3".
    if (cells.size() != table.columns.size()) {
        throw Error(std::string(source) + " line " + std::to_string(lineNumber) + ": " +
                    std::to_string(cells.size()) + " values, the header names " +
                    std::to_string(table.columns.size()));
    }
    table.rows.push_back(std::move(cells));
}

}  // namespace

void ParseResultsRows(std::string_view text, ResultsTable& table, std::string_view source,
                      int firstLine) {
    ForEachLine(text, firstLine, [&](std::string_view line, int lineNumber) {
        AddRow(table, line, source, lineNumber);
    });
}

ResultsTable ParseResultsTable(std::string_view text, std::string_view source, OpenLastLine open) {
    // Only the first 4096 bytes are looked at for bare CR line ends.
    RefuseCrLineEnds(text.substr(0, 4096), std::string(source));
    // With no line end at all, npos + 1 wraps to 0 and every byte is held back.
    if (open == OpenLastLine::HoldBack) text = text.substr(0, text.rfind('\n') + 1);
    ResultsTable table;
    bool header = true;
    ForEachLine(text, 1, [&](std::string_view line, int lineNumber) {
        // The first non-blank line is the header; its number is 1 only when no blank line precedes
        // it.
        if (header) {
            table.columns = Cells(line);
            header = false;
            return;
        }
        AddRow(table, line, source, lineNumber);
    });
    return table;
}

ResultsTable ReadResultsTable(const std::string& path, OpenLastLine open) {
    // Through the checked reader: a FIFO by that name would otherwise block
    // the window that follows the file.
    std::string text;
    ReadWholeFile(path, kMaxResultsTableSize, text);
    return ParseResultsTable(text, path, open);
}

}  // namespace tower
