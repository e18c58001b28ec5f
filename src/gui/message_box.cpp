/*
 * Shows a modal QMessageBox with the given title, text and button set, and maps the standard
 * button that ends it back to an Answer; when no mapped button ends it, the set's escape answer is
 * returned.
 */
#include "gui/message_box.h"

#include <QMessageBox>

namespace tower {

Answer AskInMessageBox(QWidget* parent, const QString& text, const QString& title,
                       Buttons buttons, std::optional<Answer> defaultAnswer) {
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    switch (buttons) {
        case Buttons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            break;
        case Buttons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            // Only an explicit No makes No the default; no default, or any other answer, leaves
            // Yes.
            box.setDefaultButton(defaultAnswer == Answer::No ? QMessageBox::No : QMessageBox::Yes);
            break;
        case Buttons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
    }
    box.exec();
    // A click that maps to none of these four buttons, or no click at all, falls through to the
    // escape answer below.
    switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Ok:
            return Answer::Ok;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        default:
            break;
    }
    // No button (the application is quitting): the escape answer.
    switch (buttons) {
        case Buttons::OkCancel:
            return Answer::Cancel;
        case Buttons::YesNo:
            return Answer::No;
        case Buttons::Ok:
            break;
    }
    // OK alone has no other button to escape to.
    return Answer::Ok;
}

}  // namespace tower
