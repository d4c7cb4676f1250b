// Paints everything of its area except a window: a full-size rectangle plus
// the window's rectangle, filled with the even-odd rule, so the window stays
// a hole. The scanner page darkens the camera's surround with it. UI thread.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace orvato {

class InvertedClipper : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The hole, in the item's own coordinates.
    Q_PROPERTY(QRectF window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit InvertedClipper(QQuickItem *parent = nullptr);

    // The area painted: all of size but the window.
    static QPainterPath clipPath(const QSizeF &size, const QRectF &window);

    QRectF window() const { return _window; }
    void setWindow(const QRectF &window);
    QColor color() const { return _color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

signals:
    void windowChanged();
    void colorChanged();

private:
    QRectF _window;
    QColor _color = Qt::transparent;
};

} // namespace orvato
