#include "gui/results_table_model.h"

#include <QColor>

namespace tower {

int ResultsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.rows.size());
}

int ResultsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.columns.size());
}

QVariant ResultsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    const auto column = static_cast<std::size_t>(index.column());
    if (row >= table_.rows.size() || column >= table_.rows[row].size()) return {};
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(table_.rows[row][column]);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        case Qt::BackgroundRole:
        case Qt::ToolTipRole: {
            const auto mark = marks_.find({index.row(), index.column()});
            if (mark == marks_.end()) return {};
            if (role == Qt::BackgroundRole) return QColor(255, 214, 153);
            return QStringLiteral("⚠ ") + mark->second;
        }
        default:
            return {};
    }
}

QVariant ResultsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    const auto column = static_cast<std::size_t>(section);
    return column < table_.columns.size() ? QString::fromStdString(table_.columns[column])
                                          : QVariant();
}

}  // namespace tower
