// The chart of a session: voltage, frequency and excitation over the seconds
// since the start, each drawn as a line with the area under it filled, from a
// decimated view of its samples so a redraw costs the same at 24 h as at
// 1 min. Wheel zooms the time axis, dragging pans it, a double click returns to
// the whole session. Follows its view model's state events. UI thread.
#pragma once

#include <QPointer>
#include <QQuickPaintedItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <memory>
#include <optional>

#include "model/session.h"
#include "pages/home/chart/chart_controls_view_model.h"
#include "model/chart_math.h"

namespace orvato {

class Clock;

class ChartPlot : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvato::IChartControlsViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(bool isArchive MEMBER _isArchive NOTIFY isArchiveChanged)
    Q_PROPERTY(int pointCount READ pointCount NOTIFY redrawn)
    Q_PROPERTY(bool zoomed READ zoomed NOTIFY redrawn)
public:
    explicit ChartPlot(QQuickItem *parent = nullptr);
    ~ChartPlot() override;

    IChartControlsViewModel *viewModel() const { return _viewModel; }
    void setViewModel(IChartControlsViewModel *model);
    // Points drawn at the last paint over all lines (after decimation).
    int pointCount() const { return _pointCount; }
    bool zoomed() const { return _view.has_value(); }

    void paint(QPainter *painter) override;

    // The reaction to one state event (public for the benchmark).
    void onState();
    // Visible time range: the user's zoom, or the whole session.
    std::pair<double, double> xRange() const;

signals:
    void viewModelChanged();
    void isArchiveChanged();
    void redrawn();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // Line i as it is to be drawn now: the view model's list, or its placeholder point.
    const QList<Sample> &line(int i) const;
    void resetToPlaceholders();
    static QColor tint(const QColor &colour);
    // One pass over one line: its area (fill) or the line itself.
    static void drawSparse(QPainter *painter, const QPolygonF &line, const QRectF &area, const QColor &paint, bool fill);
    static void drawDense(QPainter *painter, const QPolygonF &line, const QRectF &area, const QColor &paint, bool fill);
    QRectF plotArea() const;

    QPointer<IChartControlsViewModel> _viewModel;
    bool _isArchive = false; // kept for the views; the chart draws both alike
    const Clock &_clock;
    QStringList _units; // of each line, for the value axis
    // No pointers into the view model's lists are kept between paints: a
    // session's lists move when it gains a new one.
    bool _placeholders = true;
    std::array<QList<Sample>, 3> _placeholderLines; // one point each
    std::array<MinMaxIndex, 3> _indexes; // follow the lists as they grow
    qint64 _startMs = 0;
    std::optional<std::pair<double, double>> _view;
    QPointF _dragFrom;
    std::pair<double, double> _dragRange;
    int _pointCount = 0;
};

// The three tile values under the chart, following the view model's state events.
class ChartControlsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvato::IChartControlsViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(bool isArchive MEMBER _isArchive NOTIFY isArchiveChanged)
    Q_PROPERTY(QStringList values READ values NOTIFY valuesChanged)
    // When each line's latest value was read ("2:30:15 PM"), empty without one.
    Q_PROPERTY(QStringList readTimes READ readTimes NOTIFY valuesChanged)
    // The unit of each line as the register map gives it ("V", "Hz", "%").
    Q_PROPERTY(QStringList units READ units CONSTANT)
public:
    explicit ChartControlsModel(QObject *parent = nullptr);

    IChartControlsViewModel *viewModel() const { return _viewModel; }
    void setViewModel(IChartControlsViewModel *model);
    QStringList values() const { return _values; }
    QStringList readTimes() const { return _readTimes; }
    QStringList units() const { return _units; }
    void onState();

signals:
    void viewModelChanged();
    void isArchiveChanged();
    void valuesChanged();

private:
    QPointer<IChartControlsViewModel> _viewModel;
    bool _isArchive = false;
    QStringList _values{QStringLiteral("0.0"), QStringLiteral("0.0"), QStringLiteral("0.0")};
    QStringList _readTimes{QString(), QString(), QString()};
    QStringList _units;
};

} // namespace orvato
