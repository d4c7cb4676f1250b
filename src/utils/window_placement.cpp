#include "utils/window_placement.h"

#include <QSettings>

#include <algorithm>

namespace orvato {

namespace {

// At least this much of a saved window must lie on a screen for it to be
// found again; less than this and the title bar may be out of reach.
constexpr int kVisibleEdge = 100;

QRect fitInto(QRect window, const QRect &area, QSize minimum) {
    window.setWidth(std::clamp(window.width(), minimum.width(), std::max(minimum.width(), area.width())));
    window.setHeight(std::clamp(window.height(), minimum.height(), std::max(minimum.height(), area.height())));
    // Inside the area where it fits; a window larger than the area keeps its top left in it.
    const int x = std::max(area.left(), std::min(window.left(), area.left() + area.width() - window.width()));
    const int y = std::max(area.top(), std::min(window.top(), area.top() + area.height() - window.height()));
    window.moveTo(x, y);
    return window;
}

QSettings settingsFile() { return QSettings(QStringLiteral("Orvato"), QStringLiteral("Orvato")); }

} // namespace

QRect WindowPlacement::initial(const std::optional<QRect> &saved, const QList<QRect> &areas, QSize preferred, QSize minimum) {
    if (areas.isEmpty()) return QRect(QPoint(0, 0), preferred.expandedTo(minimum));
    if (saved && saved->isValid()) {
        for (const QRect &area : areas) {
            const QRect seen = area.intersected(*saved);
            if (seen.width() >= std::min(kVisibleEdge, saved->width()) && seen.height() >= std::min(kVisibleEdge, saved->height()))
                return fitInto(*saved, area, minimum);
        }
    }
    const QRect &area = areas.first();
    QRect window(QPoint(0, 0), preferred);
    window = fitInto(window, area, minimum);
    window.moveCenter(area.center());
    return fitInto(window, area, minimum);
}

std::optional<QRect> WindowPlacement::load() {
    const QVariant value = settingsFile().value(QStringLiteral("window/geometry"));
    if (!value.canConvert<QRect>()) return std::nullopt;
    const QRect geometry = value.toRect();
    if (!geometry.isValid()) return std::nullopt;
    return geometry;
}

bool WindowPlacement::loadMaximized() { return settingsFile().value(QStringLiteral("window/maximized"), false).toBool(); }

void WindowPlacement::save(const QRect &geometry, bool maximized) {
    QSettings file = settingsFile();
    // A maximised window keeps the geometry it had before, to return to it.
    if (!maximized && geometry.isValid()) file.setValue(QStringLiteral("window/geometry"), geometry);
    file.setValue(QStringLiteral("window/maximized"), maximized);
}

} // namespace orvato
