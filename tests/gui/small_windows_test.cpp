// The canvas widgets, the corner window and the conversion window.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "gui/canvas_widget.h"
#include "gui/conversion_window.h"
#include "gui/corner_window.h"
#include "gui/map_widget.h"
#include "gui_test_support.h"
#include "testdata/stp_writer.h"

namespace tower {
namespace {

using test::TestApp;

constexpr Rgb kRed{255, 0, 0};

// One call of the map's mouse handler, kept in order so the test can check the kind and canvas
// position of each press, move and release.
struct Reported {
    MapWidget::Mouse kind;
    QPointF at;
};

TEST(MapWidget, ReportsTheMouseInCanvasUnitsAtEverySize) {
    TestApp();
    MapWidget map(257, 257);
    std::vector<Reported> reports;
    // The handler only appends, so `reports` lists every reported event in the order the widget
    // sent them.
    map.setMouseHandler([&](MapWidget::Mouse kind, QPointF at) { reports.push_back({kind, at}); });

    // One screen pixel per unit: the pointer's pixel is the unit.
    map.resize(257, 257);
    EXPECT_EQ(map.toCanvas(QPointF(40, 200)), QPointF(40, 200));
    // Three screen pixels per unit, letterboxed across: the middle pixel of
    // the three showing a unit reports that unit, its neighbours a third off.
    map.resize(771 + 100, 771);
    // 771 is 3 × 257, so the picture takes three pixels per unit, and the 100 spare pixels of
    // width are split as 50 on each side, giving the left offset of 50.
    EXPECT_EQ(map.imageRect(), QRectF(50, 0, 771, 771));
    // Pixel 50 + 301 is the middle of the three pixels showing unit 100, so it reports exactly
    // 100; likewise 3 × 10 + 1 reports row 10.
    test::SendMouse(map, QEvent::MouseButtonPress, QPointF(50 + 3 * 100 + 1, 3 * 10 + 1),
                    Qt::LeftButton);
    // Pixel offset 362 is the last of the three pixels of unit 120, one pixel past its middle, so
    // it reports 120 + 1/3, as checked below.
    test::SendMouse(map, QEvent::MouseMove, QPointF(50 + 3 * 120 + 2, 3 * 11 + 1), Qt::LeftButton);
    test::SendMouse(map, QEvent::MouseButtonRelease, QPointF(50 + 3 * 120 + 2, 3 * 11 + 1),
                    Qt::NoButton);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].kind, MapWidget::Mouse::Down);
    EXPECT_EQ(reports[0].at, QPointF(100, 10));
    EXPECT_EQ(reports[1].kind, MapWidget::Mouse::Move);
    EXPECT_NEAR(reports[1].at.x(), 120 + 1.0 / 3, 1e-12);
    EXPECT_EQ(reports[2].kind, MapWidget::Mouse::Up);
    // The round trip through toWidget and toCanvas must return each unit to within 1e-9,
    // fractional ones and the far edge 256 included.
    for (const QPointF u : {QPointF(0, 0), QPointF(10.5, 11.5), QPointF(256, 100.25)}) {
        const QPointF back = map.toCanvas(map.toWidget(u));
        EXPECT_NEAR(back.x(), u.x(), 1e-9);
        EXPECT_NEAR(back.y(), u.y(), 1e-9);
    }

    // A press in the margin beside the picture is not the picture's, and
    // neither is its release.
    reports.clear();
    // x = 20 lies in the 50-pixel left margin, so the press is not reported, and neither is the
    // release that ends it.
    test::SendMouse(map, QEvent::MouseButtonPress, QPointF(20, 300), Qt::LeftButton);
    test::SendMouse(map, QEvent::MouseButtonRelease, QPointF(20, 300), Qt::NoButton);
    EXPECT_TRUE(reports.empty());
}

// The map of a 1024-point grid keeps its 1025 units a side (the mouse still
// reports grid indices) but draws into a raster of 513 pixels.
TEST(MapWidget, ALargeCanvasKeepsItsUnitsAndDrawsIntoFewerPixels) {
    TestApp();
    MapWidget map(257, 257);
    // 1025 units over 513 pixels gives a resolution of 513 / 1025, about 0.5005 pixels per unit.
    map.resizeCanvas(1025, 1025);
    EXPECT_EQ(map.canvasWidth(), 1025);
    EXPECT_EQ(map.canvas().width(), 1025);
    EXPECT_EQ(map.raster().width(), 513);
    EXPECT_EQ(map.raster().height(), 513);
    EXPECT_DOUBLE_EQ(map.canvas().resolution(), 513.0 / 1025);

    // Units land on the pixel that covers them: both edges and the middle.
    Canvas& canvas = map.canvas();
    canvas.setLineWidth(1);
    // Unit 512 maps to 512 × 513 / 1025 = 256.25 and unit 1024 to 512.5, so the expectations put
    // them on pixels 256 and 512, the last pixel of the raster.
    for (const auto& [unit, pixel] : {std::pair{0, 0}, {512, 256}, {1024, 512}}) {
        canvas.point(unit, unit, kRed);
        EXPECT_EQ(map.raster().pixel(pixel, pixel), kRed) << unit;
    }

    // A square widget on a square canvas needs no margin, so the picture fills all 600 × 600
    // pixels.
    map.resize(600, 600);
    for (const QPointF u : {QPointF(0, 0), QPointF(1024, 1024), QPointF(333.5, 700)}) {
        const QPointF back = map.toCanvas(map.toWidget(u));
        EXPECT_NEAR(back.x(), u.x(), 1e-9);
        EXPECT_NEAR(back.y(), u.y(), 1e-9);
    }
    EXPECT_EQ(map.imageRect(), QRectF(0, 0, 600, 600));

    // Back to a small grid: one pixel a unit again.
    map.resizeCanvas(65, 65);
    EXPECT_EQ(map.raster().width(), 65);
    EXPECT_DOUBLE_EQ(map.canvas().resolution(), 1);
}

TEST(MapWidget, OverlaysLieAboveTheDrawingAndSurviveClearing) {
    TestApp();
    MapWidget map(20, 20);
    map.resize(200, 200);  // ten screen pixels per unit
    Canvas& canvas = map.canvas();
    canvas.setLineWidth(1);
    canvas.line(0, 5, 20, 5, kRed);
    LineOverlay line;
    line.visible = true;
    line.colour = {0, 0, 255};
    line.x1 = 10, line.y1 = 0, line.x2 = 10, line.y2 = 20;
    map.overlays().setOverlay(2, line);

    // Samples the screen three pixels into the ten-pixel block of unit (ux, uy), clear of the
    // block's edges, from a grab of the painted widget.
    auto shown = [&map](int ux, int uy) {
        return map.grab().toImage().pixelColor(ux * 10 + 3, uy * 10 + 3);
    };
    EXPECT_EQ(shown(3, 5), QColor(255, 0, 0));   // the drawing, from the backing store
    EXPECT_EQ(shown(10, 5), QColor(0, 0, 255));  // the overlay over it
    // Unit (3, 8) is off both the red line and the blue overlay, so it shows the white background.
    EXPECT_EQ(shown(3, 8), QColor(255, 255, 255));
    // The overlay is not part of the drawing, and clearing leaves it.
    EXPECT_EQ(map.raster().pixel(10, 5), kRed);
    // After clearing, the red line is gone from the screen, while the overlay in slot 2 is still
    // drawn, here at (10, 12).
    canvas.clear();
    EXPECT_EQ(shown(3, 5), QColor(255, 255, 255));
    EXPECT_EQ(shown(10, 12), QColor(0, 0, 255));
    line.visible = false;
    // Setting slot 2 again with visible false is what removes the line from the screen.
    map.overlays().setOverlay(2, line);
    EXPECT_EQ(shown(10, 12), QColor(255, 255, 255));
}

TEST(CornerWindow, ApplySetsTheChosenCornerAndClosingSetsNothing) {
    TestApp();
    struct Case {
        // For each case the onModal handler below optionally picks this radio button, then presses
        // Apply or closes the window.
        const char* option;  // nullptr: Apply without touching the options
        bool apply;
        std::optional<std::string> choice;
    };
    // Apply with no change gives the default Top Right; closing gives no choice at all, even after
    // Bottom Left was picked.
    for (const Case& c : {Case{nullptr, true, "Top Right"},
                          {"TopLeft", true, "Top Left"},
                          {"BottomRight", true, "Bottom Right"},
                          {"BottomLeft", true, "Bottom Left"},
                          {"BottomLeft", false, std::nullopt}}) {
        QWidget owner;
        RMSCornerReference window(&owner);
        EXPECT_EQ(window.windowTitle(), "RMS Corner Reference");
        EXPECT_TRUE(window.isModal());
        EXPECT_EQ(window.parentWidget(), &owner);
        EXPECT_EQ(window.findChild<QLabel*>("Label1")->text(), "RMS Roughness Analysis");
        EXPECT_EQ(window.findChild<QLabel*>("Label2")->text(), "Chose the reference corner");
        const QFont font = window.findChild<QLabel*>("Label1")->font();
        EXPECT_TRUE(font.bold() && font.italic() && font.pointSize() == 12);
        EXPECT_TRUE(window.findChild<QRadioButton*>("TopRight")->isChecked());
        EXPECT_EQ(window.findChild<QRadioButton*>("BottomRight")->text(), "Bottom right corner");

        // The script's onModal handler runs once exec below has opened the modal window, so the
        // clicks happen while it is showing.
        test::Script script(owner);
        script.onModal([&c](QWidget* modal) {
            if (c.option) modal->findChild<QRadioButton*>(c.option)->click();
            if (c.apply) {
                modal->findChild<QPushButton*>("Apply")->click();
            } else {
                modal->close();
            }
        });
        window.exec();
        EXPECT_TRUE(script.done());
        EXPECT_EQ(window.choice(), c.choice) << (c.option ? c.option : "default");
    }
}

// Writes scan000.STP ... of a small synthetic scan into `dir`.
void WriteScans(const std::filesystem::path& dir, int count) {
    for (int i = 0; i < count; ++i) {
        // Names come out three digits wide only while i is below 10, which both callers keep to.
        const std::string name = "scan00" + std::to_string(i) + ".STP";
        WriteStpFile((dir / name).string(), SyntheticTowerScan(8, 1 + i));
    }
}

TEST(ConversionWindow, ConvertsTheSeriesPausingWhenAskedAndSaysWhereTheExportsWent) {
    TestApp();
    const auto dir = test::WorkDir("convert");
    WriteScans(dir, 2);
    test::ChosenPaths dialogs;
    // LoadData takes this queued path in place of a real file dialog, and the dialog's filter is
    // recorded for the check below.
    dialogs.open.push_back(QString::fromStdString((dir / "scan000.STP").string()));
    QWidget owner;
    QPointer<GetFiles> window = new GetFiles(dialogs, &owner);
    window->show();
    EXPECT_EQ(window->windowTitle(), "Get PicoScan XYZ files");
    EXPECT_EQ(window->findChild<QCheckBox*>("FlattenImage")->text(), "Flatten image");
    EXPECT_FALSE(window->findChild<QCheckBox*>("FlattenImage")->isChecked());
    EXPECT_EQ(window->findChild<QPushButton*>("GO")->text(), "Start");
    EXPECT_EQ(window->findChild<QLineEdit*>("IndexStep")->text(), "1");

    window->findChild<QPushButton*>("LoadData")->click();
    EXPECT_EQ(dialogs.filters.back(), "STP File (*.STP)");
    EXPECT_EQ(window->findChild<QLineEdit*>("InputFile")->text().toStdString(),
              (dir / "scan000.STP").string());
    // The base name is the chosen path without its three-digit index and its extension.
    EXPECT_EQ(window->baseName(), (dir / "scan").string());
    // The range of the scans beside the chosen one, found like Load File's.
    EXPECT_EQ(window->findChild<QLineEdit*>("IndexStart")->text(), "000");
    EXPECT_EQ(window->findChild<QLineEdit*>("IndexEnd")->text(), "001");

    // An end index written without leading zeros is accepted, and it is what the "of 1" in each
    // caption shows.
    window->findChild<QLineEdit*>("IndexEnd")->setText("1");
    window->findChild<QCheckBox*>("FlattenImage")->setChecked(true);
    std::vector<QString> captions;
    QObject::connect(window, &QWidget::windowTitleChanged,
                     [&](const QString& title) { captions.push_back(title); });
    test::Script script(owner);
    // The flatten question comes once per scan and is answered Yes for the first and No for the
    // second; the last message lists both exports and their folder.
    script.answer("Flatten AFM Image", QMessageBox::Yes, "Select fourth area")
        .answer("Flatten AFM Image", QMessageBox::No, "Select fourth area")
        .answer(QString("Wrote scan000.dat and scan001.dat in %1.")
                    .arg(QString::fromStdString(dir.string())),
                QMessageBox::Ok);
    window->findChild<QPushButton*>("GO")->click();
    EXPECT_TRUE(script.done());
    for (const QString& failure : script.failures()) ADD_FAILURE() << failure.toStdString();
    // The title changes once per file, in index order.
    EXPECT_EQ(captions, (std::vector<QString>{"Saving file 000 of 1", "Saving file 001 of 1"}));
    EXPECT_TRUE(std::filesystem::exists(dir / "scan000.dat"));
    EXPECT_TRUE(std::filesystem::exists(dir / "scan001.dat"));
    // The window may delete itself on closing, so pending deletions are run before checking that
    // it is either gone or hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull() || !window->isVisible());
}

TEST(ConversionWindow, AFailureNamesTheFileAndTheWindowStaysOpen) {
    TestApp();
    const auto dir = test::WorkDir("convert-missing");
    WriteScans(dir, 1);
    test::ChosenPaths dialogs;
    QWidget owner;
    QPointer<GetFiles> window = new GetFiles(dialogs, &owner);
    window->show();
    window->chooseStpFile(QString::fromStdString((dir / "scan000.STP").string()));
    // Only scan000.STP exists, so converting index 001 fails, and its message must name
    // scan001.STP for the script to acknowledge it.
    window->findChild<QLineEdit*>("IndexEnd")->setText("002");
    test::Script script(owner);
    script.acknowledge(QStringLiteral("scan001.STP"));
    window->start();
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(script.failures().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    // After the failure Start is enabled again, so the user can fix the range and retry without
    // reopening the window.
    EXPECT_TRUE(window->findChild<QPushButton*>("GO")->isEnabled());
    EXPECT_TRUE(std::filesystem::exists(dir / "scan000.dat"));  // converted before it stays
}

}  // namespace
}  // namespace tower
