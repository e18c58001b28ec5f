#pragma once

// Helpers for driving the real windows offscreen: the application object, a
// script that answers modal boxes and acts on the window while a run waits,
// mouse gestures in canvas units and screenshots.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gui/file_dialogs.h"
#include "gui/map_widget.h"
#include "support/temp_folder.h"

namespace tower::test {

// The one application of the test program, offscreen. Closing the last
// window must not quit it: later tests still run event loops.
inline QApplication& TestApp() {
    static int argc = 1;
    static char name[] = "tests_gui";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        return a;
    }();
    return *app;
}

// A folder of its own under the build folder, emptied.
inline std::filesystem::path WorkDir(const std::string& name) {
    const auto dir = std::filesystem::path(TOWER_BINARY_DIR) / "tests" / "gui" / "work" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::filesystem::path ScreenshotPath(const std::string& name) {
    const auto dir = std::filesystem::path(TOWER_BINARY_DIR) / "tests" / "gui" / "screens";
    std::filesystem::create_directories(dir);
    return dir / (name + ".png");
}

inline void Screenshot(QWidget& widget, const std::string& name) {
    widget.grab().save(QString::fromStdString(ScreenshotPath(name).string()));
}

inline void SendMouse(QWidget& target, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

// Press at `from`, move to `to`, release there: canvas units of the map.
inline void Drag(MapWidget& map, QPointF from, QPointF to) {
    const QPointF a = map.toWidget(from), b = map.toWidget(to);
    SendMouse(map, QEvent::MouseButtonPress, a, Qt::LeftButton);
    SendMouse(map, QEvent::MouseMove, b, Qt::LeftButton);
    SendMouse(map, QEvent::MouseButtonRelease, b, Qt::NoButton);
}

inline void Click(MapWidget& map, QPointF at) {
    Drag(map, at, at);
}

// Dialogs that return what the test put in, nothing once it runs out.
class ChosenPaths final : public FileDialogs {
public:
    std::deque<std::optional<QString>> open, save;
    std::vector<QString> filters;
    std::optional<QString> openFile(QWidget*, const QString&, const QString& filter) override {
        return next(open, filter);
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString& filter) override {
        return next(save, filter);
    }
    // Where each dialog was asked to open, in order.
    QStringList folders;
    void startIn(const QString& folder) override { folders << folder; }

private:
    std::optional<QString> next(std::deque<std::optional<QString>>& queue, const QString& filter) {
        filters.push_back(filter);
        if (queue.empty()) return std::nullopt;
        auto path = queue.front();
        queue.pop_front();
        return path;
    }
};

// Dialogs that are always cancelled.
class NoDialogs final : public FileDialogs {
public:
    std::optional<QString> openFile(QWidget*, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&) override {
        return std::nullopt;
    }
};

// A modal box seen by the script.
struct SeenBox {
    QString title;
    QString text;
};

// Plays steps while the application processes events (inside the run's
// message boxes and waits). A Modal step acts on the next modal window; an
// Act step runs when no modal window is up, i.e. while the run waits for the
// mouse. A box that does not match its step, or a script that makes no
// progress for `patience` ms, closes everything so the run ends and the test
// fails instead of hanging.
class Script {
public:
    explicit Script(QWidget& window, int patience = 20000) : window_(window), patience_(patience) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(5);
        idle_.start();
    }
    ~Script() { timer_.stop(); }

    // Expects a message box with this text (and title, when given) and
    // presses the button.
    Script& answer(const QString& text, QMessageBox::StandardButton button,
                   const QString& title = QString()) {
        steps_.push_back(
            {true, [=, this](QWidget* modal) {
                 auto* box = qobject_cast<QMessageBox*>(modal);
                 if (!box) return fail("expected a message box: " + text);
                 if (box->text() != text || (!title.isEmpty() && box->windowTitle() != title)) {
                     return fail("expected \"" + text + "\", got \"" + box->text() + "\"");
                 }
                 box->button(button)->click();
             }});
        return *this;
    }
    // Expects a message box with this text and presses the button with this
    // caption.
    Script& choose(const QString& text, const QString& caption) {
        steps_.push_back({true, [=, this](QWidget* modal) {
                              auto* box = qobject_cast<QMessageBox*>(modal);
                              if (!box || box->text() != text)
                                  return fail("expected \"" + text + "\"");
                              for (QAbstractButton* button : box->buttons()) {
                                  if (button->text() == caption) return button->click();
                              }
                              fail("no button " + caption);
                          }});
        return *this;
    }
    // Any message box whose text contains `part`; pressed with its first button.
    Script& acknowledge(const QString& part) {
        steps_.push_back({true, [=, this](QWidget* modal) {
                              auto* box = qobject_cast<QMessageBox*>(modal);
                              if (!box || !box->text().contains(part)) {
                                  return fail("expected a box mentioning " + part);
                              }
                              box->buttons().first()->click();
                          }});
        return *this;
    }
    // Acts on the next modal window, whatever it is.
    Script& onModal(std::function<void(QWidget*)> action) {
        steps_.push_back({true, std::move(action)});
        return *this;
    }
    // Runs while no modal window is up.
    Script& act(std::function<void()> action) {
        steps_.push_back({false, [a = std::move(action)](QWidget*) { a(); }});
        return *this;
    }

    bool done() const { return steps_.empty(); }
    const std::vector<QString>& failures() const { return failures_; }
    const std::vector<SeenBox>& boxes() const { return boxes_; }

private:
    struct Step {
        bool modal;
        std::function<void(QWidget*)> run;
    };

    void fail(const QString& why) {
        failures_.push_back(why);
        abandon();
    }
    void abandon() {
        steps_.clear();
        window_.close();
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        }
    }

    void tick() {
        if (busy_) return;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && !modal->isVisible()) modal = nullptr;
        if (steps_.empty()) {
            if (modal && idle_.elapsed() > patience_) fail("unexpected modal window");
            return;
        }
        if (idle_.elapsed() > patience_) return fail("the script got stuck");
        Step& step = steps_.front();
        if (step.modal != (modal != nullptr)) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes_.push_back({box->windowTitle(), box->text()});
        }
        Step current = std::move(step);
        steps_.pop_front();
        idle_.restart();
        busy_ = true;  // an action may process events itself
        current.run(modal);
        busy_ = false;
    }

    QWidget& window_;
    int patience_;
    QTimer timer_;
    QElapsedTimer idle_;
    bool busy_ = false;
    std::deque<Step> steps_;
    std::vector<QString> failures_;
    std::vector<SeenBox> boxes_;
};

}  // namespace tower::test
