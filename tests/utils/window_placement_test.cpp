// Where the main window opens: fitted to small screens, found again where it
// was left, and brought back when its screen is gone.
#include "utils/window_placement.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

using orvato::WindowPlacement;

namespace {

const QSize kDesktop(1280, 800);
const QSize kMinimum(800, 540);
const QRect kLaptop(0, 0, 1024, 570);     // 1024 x 600 less a panel
const QRect kMonitor(0, 0, 1920, 1170);
const QRect kSecond(1920, 0, 1280, 1000); // right of the monitor

bool inside(const QRect &window, const QRect &area) { return area.contains(window); }

TEST(WindowPlacement, Initial) {
    struct Case {
        const char *name;
        std::optional<QRect> saved;
        QList<QRect> areas;
        QRect expected;
    };
    const Case cases[] = {
        // Nothing saved: the designed size, centred, when it fits...
        {"FitsCentred", std::nullopt, {kMonitor}, QRect(320, 185, 1280, 800)},
        // ...and shrunk to the laptop's area when it does not.
        {"ShrunkToLaptop", std::nullopt, {kLaptop}, QRect(0, 0, 1024, 570)},
        // Never below the minimum: a tiny screen gets the minimum at its corner.
        {"TinyScreenGetsMinimum", std::nullopt, {QRect(0, 0, 640, 480)}, QRect(0, 0, 800, 540)},
        {"SavedKept", QRect(100, 50, 1000, 700), {kMonitor}, QRect(100, 50, 1000, 700)},
        {"SavedOnSecondScreenKept", QRect(2000, 100, 900, 600), {kMonitor, kSecond}, QRect(2000, 100, 900, 600)},
        // The second screen unplugged: back on the primary, at the designed size.
        {"SavedScreenGone", QRect(2000, 100, 900, 600), {kMonitor}, QRect(320, 185, 1280, 800)},
        // Saved on the large monitor, opened on the laptop: moved and shrunk into it.
        {"SavedTooLargeForLaptop", QRect(200, 100, 1600, 1000), {kLaptop}, QRect(0, 0, 1024, 570)},
        // Partly off the screen's edge: pulled back inside.
        {"SavedHangingOffEdge", QRect(1500, 900, 900, 600), {kMonitor}, QRect(1020, 570, 900, 600)},
        // Smaller than the minimum (an older version, or a hand-edited file): grown.
        {"SavedBelowMinimum", QRect(10, 10, 300, 200), {kMonitor}, QRect(10, 10, 800, 540)},
        {"NoScreen", std::nullopt, {}, QRect(0, 0, 1280, 800)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect window = WindowPlacement::initial(c.saved, c.areas, kDesktop, kMinimum);
        EXPECT_EQ(window, c.expected);
        if (!c.areas.isEmpty() && c.areas.first().width() >= kMinimum.width()) {
            bool onAScreen = false;
            for (const QRect &area : c.areas) onAScreen = onAScreen || inside(window, area);
            EXPECT_TRUE(onAScreen);
        }
    }
}

TEST(WindowPlacement, RemembersTheLastGeometry) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    EXPECT_FALSE(WindowPlacement::load().has_value());
    EXPECT_FALSE(WindowPlacement::loadMaximized());

    WindowPlacement::save(QRect(40, 30, 1100, 700), false);
    EXPECT_EQ(WindowPlacement::load(), QRect(40, 30, 1100, 700));
    EXPECT_FALSE(WindowPlacement::loadMaximized());

    // Maximised: the geometry to return to stays the one from before.
    WindowPlacement::save(QRect(0, 0, 1920, 1170), true);
    EXPECT_EQ(WindowPlacement::load(), QRect(40, 30, 1100, 700));
    EXPECT_TRUE(WindowPlacement::loadMaximized());

    // A file with nonsense in it is as good as none.
    QSettings(QStringLiteral("Orvato"), QStringLiteral("Orvato")).setValue(QStringLiteral("window/geometry"), QStringLiteral("big"));
    EXPECT_FALSE(WindowPlacement::load().has_value());
}

} // namespace
