#pragma once

#include <QWidget>
#include <array>

class QLabel;
class QLineEdit;

namespace tower {

// "Load Images from ___ to ___ steps of ___": one label whose text leaves
// gaps of blanks, with the first index, last index and step boxes sitting in
// those gaps. Used by the main window and the conversion window.
class IndexRangeRow final : public QWidget {
public:
    explicit IndexRangeRow(QWidget* parent = nullptr);

    QLabel* label() const { return label_; }
    QLineEdit* first() const { return boxes_[0]; }
    QLineEdit* last() const { return boxes_[1]; }
    QLineEdit* step() const { return boxes_[2]; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeBoxes();

    QLabel* label_;
    std::array<QLineEdit*, 3> boxes_;
};

}  // namespace tower
