#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <map>
#include <utility>

#include "io/results_table.h"

namespace tower {

// Reasons a cell's value means nothing, by (row, column).
using CellMarks = std::map<std::pair<int, int>, QString>;

// The rows of a results table as a view reads them, cell by cell as they
// come into sight: a file of hundreds of thousands of rows costs no widget
// per cell. Numbers show six significant digits, the cell as written in its
// tooltip; the headers name the columns' units. A marked cell is shaded, its
// reason in its tooltip. The table
// and the marks are the panel's; the panel reports their changes here.
class ResultsTableModel final : public QAbstractTableModel {
public:
    ResultsTableModel(const ResultsTable& table, const CellMarks& marks, QObject* parent = nullptr)
        : QAbstractTableModel(parent), table_(table), marks_(marks) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // "Volume\n(µm³)": the column's name over its unit, if it has one.
    static QString HeaderText(const std::string& column);

    // Around a change of the whole table.
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }
    // Around rows appended from row `first` to row `last`.
    void beginAppend(int first, int last) { beginInsertRows({}, first, last); }
    void endAppend() { endInsertRows(); }
    // The cell's mark changed.
    void markChanged(int row, int column) {
        emit dataChanged(index(row, column), index(row, column));
    }

private:
    const ResultsTable& table_;
    const CellMarks& marks_;
};

}  // namespace tower
