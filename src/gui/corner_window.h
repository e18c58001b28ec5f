#pragma once

#include <QDialog>
#include <optional>
#include <string>

class QRadioButton;

namespace tower {

// "RMS Corner Reference": the reference corner of the roughness area. Made
// afresh for every choice, so "Top right corner" is selected when it opens.
// "Apply" records the corner and closes; closing it any other way records
// nothing.
class RMSCornerReference final : public QDialog {
public:
    explicit RMSCornerReference(QWidget* owner);

    // "Top Right", "Top Left", "Bottom Right" or "Bottom Left" once Apply was
    // pressed; nothing otherwise.
    const std::optional<std::string>& choice() const { return choice_; }

private:
    void apply();

    QRadioButton* topRight_;
    QRadioButton* topLeft_;
    QRadioButton* bottomRight_;
    QRadioButton* bottomLeft_;
    std::optional<std::string> choice_;
};

}  // namespace tower
