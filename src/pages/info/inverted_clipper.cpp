/*
 * Both setters store a changed value, signal it and ask for a repaint; paint() then builds the
 * path afresh from the current size and window.
 */
#include "inverted_clipper.h"

#include <QPainter>

namespace orvato {

InvertedClipper::InvertedClipper(QQuickItem *parent) : QQuickPaintedItem(parent) {}

QPainterPath InvertedClipper::clipPath(const QSizeF &size, const QRectF &window) {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(QRectF(QPointF(0, 0), size));
    // A point inside both rectangles counts twice and stays unpainted. A null window adds nothing,
    // so the whole area is filled.
    path.addRect(window);
    return path;
}

void InvertedClipper::setWindow(const QRectF &window) {
    if (window == _window) return;
    _window = window;
    emit windowChanged();
    update();
}

void InvertedClipper::setColor(const QColor &color) {
    if (color == _color) return;
    _color = color;
    emit colorChanged();
    update();
}

void InvertedClipper::paint(QPainter *painter) {
    painter->fillPath(clipPath(size(), _window), _color);
}

} // namespace orvato
