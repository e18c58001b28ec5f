/*
 * Lays one label holding the whole caption at the row's left and places the three boxes over the
 * caption's runs of blanks. Gaps finds those runs; placeBoxes measures the caption's text up to
 * each run in the label's font to get each box's left edge and width, and runs again on every
 * resize.
 */
#include "gui/index_range_row.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

namespace tower {

namespace {

const QString kCaption = QStringLiteral("Load Images from           to             steps of    ");
// The last gap closes the text; its box may reach past the label's end.
constexpr int kLastBoxMinimumWidth = 36;

// Start and length of the runs of two or more blanks in the caption.
std::array<std::pair<int, int>, 3> Gaps() {
    // Should the caption hold fewer than three runs, the remaining pairs stay {0, 0}.
    std::array<std::pair<int, int>, 3> gaps{};
    int found = 0;
    for (int i = 0; i < kCaption.size() && found < 3;) {
        int j = i;
        while (j < kCaption.size() && kCaption[j] == u' ') ++j;
        // Single blanks between words are not gaps; only runs of two or more blanks are.
        if (j - i >= 2) gaps[found++] = {i, j - i};
        // Moves past the run just measured, or by one character where no blank stood.
        i = std::max(j, i + 1);
    }
    return gaps;
}

}  // namespace

IndexRangeRow::IndexRangeRow(QWidget* parent) : QWidget(parent) {
    label_ = new QLabel(kCaption, this);
    label_->setObjectName(QStringLiteral("Label5"));
    const char* names[3] = {"IndexStart", "IndexEnd", "IndexStep"};
    const char* texts[3] = {"000", "000", "1"};
    for (int i = 0; i < 3; ++i) {
        boxes_[i] = new QLineEdit(QString::fromLatin1(texts[i]), this);
        boxes_[i]->setObjectName(QString::fromLatin1(names[i]));
        boxes_[i]->setTextMargins(0, 0, 0, 0);
        boxes_[i]->setAlignment(Qt::AlignCenter);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    placeBoxes();
}

QSize IndexRangeRow::sizeHint() const {
    const QFontMetrics metrics(label_->font());
    const int height = std::max(label_->sizeHint().height(), boxes_[0]->sizeHint().height());
    // Leaves room for the last box, which may reach past the caption's end, plus a few pixels.
    return QSize(metrics.horizontalAdvance(kCaption) + kLastBoxMinimumWidth + 4, height);
}

void IndexRangeRow::resizeEvent(QResizeEvent*) {
    placeBoxes();
}

void IndexRangeRow::placeBoxes() {
    const QFontMetrics metrics(label_->font());
    const int height = sizeHint().height();
    label_->setGeometry(0, 0, metrics.horizontalAdvance(kCaption) + 2, height);
    const auto gaps = Gaps();
    for (int i = 0; i < 3; ++i) {
        // Leave one blank of air on each side of the box.
        const int blank = metrics.horizontalAdvance(u' ');
        // Each box starts one blank inside its gap and is two blanks narrower than the gap,
        // leaving a blank of caption on either side.
        const int x = metrics.horizontalAdvance(kCaption.left(gaps[i].first)) + blank;
        int width =
            metrics.horizontalAdvance(kCaption.mid(gaps[i].first, gaps[i].second)) - 2 * blank;
        // The trailing gap of four blanks can be narrower than the minimum; the box then reaches
        // past the label, which sizeHint allows for.
        if (i == 2) width = std::max(width, kLastBoxMinimumWidth);
        boxes_[i]->setGeometry(x, 0, width, height);
    }
}

}  // namespace tower
