// The scanner's darkened surround: everything but the window is painted.
#include "pages/info/inverted_clipper.h"

#include <gtest/gtest.h>

using namespace orvato;

namespace {

TEST(InvertedClipper, PaintsTheSurroundAndLeavesTheWindowOpen) {
    const QSizeF page(400, 800);
    // The window covers x 50 to 350 and y 325 to 475, from (400 - 300) / 2 and (800 - 150) / 2.
    const QRectF window(50, 325, 300, 150); // 75 % of the width, half as high, centred
    const QPainterPath path = InvertedClipper::clipPath(page, window);
    struct Point {
        QPointF at;
        bool painted;
    };
    // Two of the open points lie one unit inside opposite corners; the painted ones include a
    // point on each side of the window.
    for (const auto &[at, painted] : {Point{{200, 400}, false}, Point{{51, 326}, false}, Point{{349, 474}, false},
                                      Point{{10, 10}, true}, Point{{200, 300}, true}, Point{{200, 500}, true},
                                      Point{{25, 400}, true}, Point{{375, 400}, true}, Point{{395, 795}, true}})
        EXPECT_EQ(path.contains(at), painted) << at.x() << "," << at.y();
}

TEST(InvertedClipper, AnEmptyWindowPaintsEverything) {
    // A null rectangle cuts no opening, so even the page's centre, open in the test above, is
    // painted.
    const QPainterPath path = InvertedClipper::clipPath(QSizeF(400, 800), QRectF());
    EXPECT_TRUE(path.contains(QPointF(200, 400)));
    EXPECT_TRUE(path.contains(QPointF(1, 1)));
}

} // namespace
