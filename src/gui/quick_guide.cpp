/*
 * Builds a help dialog of four picture-and-text pairs, each picture a made-up height map in the
 * map's colours with one kind of selection drawn over it. DrawnMap computes the map pixel by
 * pixel, Picture paints the overlay for an index (any index from 3 up draws the roughness case),
 * and the constructor pairs Picture(i) with kTexts[i] in a two-by-two grid. The Close button's
 * rejected signal closes the dialog.
 */
#include "gui/quick_guide.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <cmath>

#include "display/colour_map.h"

namespace tower {

namespace {

constexpr int kSide = 150;

// A tower on a slightly wavy substrate in the map's colours.
QImage DrawnMap() {
    QImage image(kSide, kSide, QImage::Format_RGB32);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // u and v are offsets from the centre as fractions of the side, from -0.5 up to just
            // under 0.5.
            const double u = (x - kSide / 2.0) / kSide, v = (y - kSide / 2.0) / kSide;
            // A Gaussian bump of 1 at the centre, narrower in v than in u: at u = 0.1 it is
            // exp(-0.5), about 0.61, but at v = 0.1 it is exp(-1.67), about 0.19.
            const double tower = std::exp(-(u * u / 0.02 + v * v / 0.006));
            const double ripple = 0.05 * std::sin(x / 9.0) * std::cos(y / 13.0);
            // The height runs from 40 on flat substrate to 240 at the tower's peak, with the
            // ripple adding at most 12.75 either way.
            const Rgb c = HeightToColour(40 + 200 * tower + 255 * ripple);
            image.setPixel(x, y, qRgb(c.r, c.g, c.b));
        }
    }
    return image;
}

// Positions as fractions of the side.
QRectF Box(double x1, double y1, double x2, double y2) {
    // With a side of 150, Box(0.06, 0.05, 0.32, 0.25) spans (9, 7.5) to (48, 37.5).
    return QRectF(QPointF(x1 * kSide, y1 * kSide), QPointF(x2 * kSide, y2 * kSide));
}

QPixmap Picture(int which) {
    QImage image = DrawnMap();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    switch (which) {
        case 0:  // four reference lines in the bare bands
            p.setPen(QPen(Qt::red, 2));
            for (double y : {0.08, 0.22, 0.78, 0.92})
                p.drawLine(QPointF(0, y * kSide), QPointF(kSide, y * kSide));
            break;
        case 1:  // two low areas
            p.setPen(QPen(Qt::yellow, 2));
            p.drawRect(Box(0.06, 0.05, 0.32, 0.25));
            p.drawRect(Box(0.68, 0.75, 0.94, 0.95));
            break;
        case 2:  // the wide box for the volume, the narrow one for the heights
            p.setPen(QPen(Qt::yellow, 2));
            p.drawRect(Box(0.12, 0.3, 0.88, 0.7));
            p.setPen(QPen(Qt::cyan, 2));
            p.drawRect(Box(0.38, 0.44, 0.62, 0.56));
            break;
        default:  // the roughness area and its top-left reference corner
            p.setPen(QPen(Qt::yellow, 2));
            p.drawRect(Box(0.1, 0.72, 0.4, 0.92));
            p.setBrush(Qt::cyan);
            p.setPen(Qt::NoPen);
            // A box with both corners equal is a single point, so its centre is that corner, here
            // (15, 108), marked by a dot of radius 5.
            p.drawEllipse(Box(0.1, 0.72, 0.1, 0.72).center(), 5, 5);
            break;
    }
    return QPixmap::fromImage(image);
}

const char* const kTexts[4] = {
    "<b>Reference lines</b><br>Four clicks, each a horizontal line across bare "
    "substrate: two above the tower and two below it. The tilt and the bow of the "
    "substrate are fitted along these lines and taken off the image.",
    "<b>Low areas</b><br>Two boxes on bare substrate. The tower's heights are "
    "measured from the level of these areas.",
    "<b>The two tower boxes</b><br>First a box around the whole tower with some "
    "substrate: its volume. Then a box on the tower's top: its average height.",
    "<b>Roughness area and reference corner</b><br>On the first image a box of "
    "bare substrate for the RMS roughness, and the corner it is placed by. On later "
    "images one click at that corner places an area of the same size.",
};

}  // namespace

QuickGuide::QuickGuide(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("QuickGuide"));
    setWindowTitle(QStringLiteral("Quick Guide"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral(
        "Each image of the series is levelled and measured from what you mark on the map. "
        "The status bar says what comes next; Enter takes the previous image's selection "
        "when it is offered, Backspace takes back the last one."));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* grid = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        auto* picture = new QLabel;
        picture->setPixmap(Picture(i));
        auto* text = new QLabel(QString::fromUtf8(kTexts[i]));
        text->setWordWrap(true);
        // A word-wrapped label can otherwise be laid out very narrow, wrapping its text into a
        // tall column.
        text->setMinimumWidth(220);
        // Pairs go in rows 0 and 2, picture in column 0 or 2 and its text just to the right: i = 3
        // puts its picture at (2, 2) and its text at (2, 3).
        grid->addWidget(picture, (i / 2) * 2, (i % 2) * 2);
        grid->addWidget(text, (i / 2) * 2, (i % 2) * 2 + 1);
    }
    layout->addLayout(grid);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(close);
}

}  // namespace tower
