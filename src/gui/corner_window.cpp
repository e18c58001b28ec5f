/*
 * Builds the modal corner dialog: four radio buttons in one exclusive group with "Top right"
 * checked, and an Apply button that turns the checked button into a corner name in choice_ and
 * accepts the dialog. Until Apply runs, choice_ stays empty, so a dialog closed by any other means
 * reports no corner.
 */
#include "gui/corner_window.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tower {

namespace {

// Creates one option, names it so tests can find it, and adds it to the exclusive group and to the
// column; the layout reparents it to the dialog.
QRadioButton* AddOption(QVBoxLayout& layout, QButtonGroup& group, const char* name,
                        const QString& caption) {
    auto* option = new QRadioButton(caption);
    option->setObjectName(QString::fromLatin1(name));
    group.addButton(option);
    layout.addWidget(option);
    return option;
}

}  // namespace

RMSCornerReference::RMSCornerReference(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("RMSCornerReference"));
    setWindowTitle(QStringLiteral("RMS Corner Reference"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("RMS Roughness Analysis"));
    heading->setObjectName(QStringLiteral("Label1"));
    QFont font = heading->font();
    font.setPointSize(12);
    font.setBold(true);
    font.setItalic(true);
    heading->setFont(font);
    layout->addWidget(heading);

    auto* prompt = new QLabel(QStringLiteral("Chose the reference corner"));
    prompt->setObjectName(QStringLiteral("Label2"));
    layout->addWidget(prompt);

    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    topRight_ = AddOption(*layout, *group, "TopRight", QStringLiteral("Top right corner"));
    topLeft_ = AddOption(*layout, *group, "TopLeft", QStringLiteral("Top left corner"));
    bottomRight_ = AddOption(*layout, *group, "BottomRight", QStringLiteral("Bottom right corner"));
    bottomLeft_ = AddOption(*layout, *group, "BottomLeft", QStringLiteral("Bottom left corner"));
    // A checked option from the start means Apply always finds one, so it always records a corner.
    topRight_->setChecked(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* apply = new QPushButton(QStringLiteral("Apply"));
    apply->setObjectName(QStringLiteral("Apply"));
    apply->setDefault(true);
    buttons->addWidget(apply);
    layout->addLayout(buttons);
    // The local button called apply hides the member function, so the call goes through this.
    connect(apply, &QPushButton::clicked, this, [this] { this->apply(); });
}

void RMSCornerReference::apply() {
    // Tested in this order; the group keeps exactly one selected.
    if (topRight_->isChecked()) {
        choice_ = "Top Right";
    } else if (topLeft_->isChecked()) {
        choice_ = "Top Left";
    } else if (bottomRight_->isChecked()) {
        choice_ = "Bottom Right";
    } else if (bottomLeft_->isChecked()) {
        choice_ = "Bottom Left";
    }
    // Closes the dialog with the Accepted result once choice_ is set.
    accept();
}

}  // namespace tower
