/*
 * Builds the names of the levelled files and writes a height matrix to one as text, one line per
 * x, through a writer callback that WriteFileAtomically runs.
 */
#include "io/levelled_file.h"

#include "core/number_text.h"
#include "io/atomic_file.h"

namespace tower {

std::string LevelledFileName(std::string_view baseName, std::string_view word, double index,
                             std::string_view extension) {
    std::string name(baseName);
    name += word;
    name += ImageIndexText(index);
    name += extension;
    return name;
}

void WriteLevelledFile(const std::string& path, const HeightMatrix& matrix) {
    WriteFileAtomically(path, {FileKind::Levelled, matrix.size()}, [&matrix](FileWriter& out) {
        std::string line;
        for (int x = 0; x < matrix.size(); ++x) {
            line.clear();
            for (const double value : matrix.column(x)) {
                // The comma goes before each value but the first, so no line starts or ends with
                // one.
                if (!line.empty()) line += ',';
                AppendNumberText(line, value);
            }
            line += "\r\n";
            out.write(line);
        }
    });
}

}  // namespace tower
