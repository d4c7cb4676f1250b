#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include <optional>

namespace orvato {

// Where the main window opens. A small laptop (1024 x 600) must get a window
// that fits its screen, and a technician who arranged the window finds it
// where they left it, unless that screen is gone.
struct WindowPlacement {
    // saved: the geometry the window had when the program last ended.
    // areas: each screen's available area, the primary one first.
    // preferred: the size the window is designed for; minimum: the smallest
    // at which every screen still works.
    static QRect initial(const std::optional<QRect> &saved, const QList<QRect> &areas, QSize preferred, QSize minimum);

    // The last geometry from the settings file, and storing it there.
    static std::optional<QRect> load();
    static void save(const QRect &geometry, bool maximized);
    static bool loadMaximized();
};

} // namespace orvato
