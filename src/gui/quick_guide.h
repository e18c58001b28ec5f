#pragma once

#include <QDialog>

namespace tower {

// Help › Quick Guide: what each selection of a run is for, with a picture of
// each on a drawn height map (reference lines, low areas, the two tower
// boxes, the roughness area and its reference corner).
class QuickGuide final : public QDialog {
public:
    explicit QuickGuide(QWidget* parent = nullptr);
};

}  // namespace tower
