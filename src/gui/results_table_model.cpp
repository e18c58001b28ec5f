/*
 * Serves the cells of a ResultsTable to a Qt view on demand: each call to data() reads one cell
 * from the referenced table and looks up its mark in the referenced mark map. Numeric cells are
 * reformatted, every cell is right-aligned, and a marked cell gets a shaded background and a
 * tooltip that adds its reason. Horizontal headers add the column's unit on a second line, and
 * vertical headers number the rows.
 */
#include "gui/results_table_model.h"

#include <QColor>

#include "gui/qt_text.h"
#include "io/results_units.h"

namespace tower {

int ResultsTableModel::rowCount(const QModelIndex& parent) const {
    // Only the invisible root has rows; a valid parent is a cell, and in a flat table a cell has
    // no children.
    return parent.isValid() ? 0 : static_cast<int>(table_.rows.size());
}

int ResultsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.columns.size());
}

QVariant ResultsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    const auto column = static_cast<std::size_t>(index.column());
    // A row may hold fewer cells than there are columns; the missing cells stay empty instead of
    // indexing past the row's end.
    if (row >= table_.rows.size() || column >= table_.rows[row].size()) return {};
    const std::string& cell = table_.rows[row][column];
    switch (role) {
        case Qt::DisplayRole: {
            // Six significant digits tell the values apart and keep the
            // columns narrow; the tooltip has the value as written.
            const std::optional<double> value = table_.number(row, column);
            // Only cells that table_.number reads as a number are reformatted, and any other text
            // is shown as written. For example, 1234567.8 displays as 1.23457E+06.
            return value ? QString::number(*value, 'G', 6) : QString::fromStdString(cell);
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        case Qt::BackgroundRole:
        case Qt::ToolTipRole: {
            const auto mark = marks_.find({index.row(), index.column()});
            if (role == Qt::ToolTipRole) {
                const QString written = QString::fromStdString(cell);
                // An unmarked empty cell returns a null QVariant, so no blank tooltip pops up.
                if (mark == marks_.end()) return written.isEmpty() ? QVariant() : written;
                // A marked cell always gets a tooltip, even an empty one: the text as written, a
                // new line, a warning sign and the reason.
                return written + QStringLiteral("\n⚠ ") + mark->second;
            }
            if (mark == marks_.end()) return {};
            return QColor(255, 214, 153);
        }
        default:
            return {};
    }
}

QVariant ResultsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Rows are numbered from 1, so section 0 shows 1.
    if (orientation == Qt::Vertical) return section + 1;
    const auto column = static_cast<std::size_t>(section);
    if (column >= table_.columns.size()) return {};
    return HeaderText(table_.columns[column]);
}

QString ResultsTableModel::HeaderText(const std::string& column) {
    const QString name = QString::fromStdString(column);
    const std::string_view unit = ResultsColumnUnit(column);
    // A column without a unit keeps a one-line header.
    if (unit.empty()) return name;
    return name + QStringLiteral("\n(") + FromView(unit) + QStringLiteral(")");
}

}  // namespace tower
