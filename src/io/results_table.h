#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tower {

// A results file read back as a table: the header's column names and every
// row's cells as written, so a viewer shows what is on disk.
struct ResultsTable {
    std::vector<std::string> columns;            // header names without their blanks
    std::vector<std::vector<std::string>> rows;  // one cell per column, blanks trimmed

    // The cell as a number; empty for an empty cell or one that is not a
    // number as the results file writes numbers ("12.5", "-3E-05").
    std::optional<double> number(std::size_t row, std::size_t column) const;

    // The column with this name (blanks around `name` ignored), or nothing.
    std::optional<std::size_t> columnIndex(std::string_view name) const;
};

// One column against the image index, split where a value is missing so a
// chart leaves a gap instead of joining across it. The index is the row's
// FileNumber (a row without one is passed over); a table without that column
// counts its rows from 1.
struct TrendPoint {
    double index;
    double value;
    friend bool operator==(const TrendPoint&, const TrendPoint&) = default;
};
using TrendSegments = std::vector<std::vector<TrendPoint>>;
TrendSegments TrendOf(const ResultsTable& table, std::size_t column);

// A column's trend built up as rows are appended to its table.
struct GrowingTrend {
    TrendSegments segments;
    bool open = false;     // the last segment takes the next point
    std::size_t rows = 0;  // the table's rows taken so far
};
// Adds the points of the rows appended to `table` since `trend` last took
// from it; afterwards `trend.segments` equals TrendOf(table, column).
void ExtendTrend(GrowingTrend& trend, const ResultsTable& table, std::size_t column);

// How a last line without its line end is taken: as a whole row, or held back
// as a row still being written (a file read while a run appends to it; the
// program always ends its rows).
enum class OpenLastLine { Whole, HoldBack };

// Parses the text of a results file: a header line of comma-separated names,
// then one line of comma-separated cells per row (CR LF or LF, the last line
// end optional unless `open` holds it back). Blank lines are passed over. Every row has as many
// cells as the header has names (an empty value still has its commas); a row with a different count
// is an Error naming `source` and the line, since it is not a row this program wrote. An empty text
// gives an empty table; bare CR line ends are an Error saying so.
ResultsTable ParseResultsTable(std::string_view text, std::string_view source,
                               OpenLastLine open = OpenLastLine::Whole);

// Parses more rows of a table whose header `table` already holds: `text`
// holds whole lines only (CR LF or LF) and `firstLine` is the number of its
// first line in the file, for messages. Errors as ParseResultsTable; rows
// before the faulty line are kept.
void ParseResultsRows(std::string_view text, ResultsTable& table, std::string_view source,
                      int firstLine);

// Largest results file read back (a million rows is about 300 MB).
inline constexpr std::size_t kMaxResultsTableSize = std::size_t{1} << 30;

// Reads and parses the results file `path`; Error naming the file when it
// cannot be read, is not a regular file or is larger than
// kMaxResultsTableSize.
ResultsTable ReadResultsTable(const std::string& path, OpenLastLine open = OpenLastLine::Whole);

}  // namespace tower
