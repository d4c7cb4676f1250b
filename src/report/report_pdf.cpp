/*
 * Turns a commissioning report into the bytes of an A4 PDF, held in memory. The same layout runs
 * twice over the same report: a first pass with no painter counts the pages, and a second draws
 * them with the total known for the footers. The layout walks the report's sections in order and
 * hands text, tables and charts to a page object, which keeps a cursor down the page and begins a
 * new page when a block does not fit. Whatever moves that cursor must run in both passes and rest
 * on the writer's font metrics alone, or the counted total and the drawn pages would differ.
 */
#include "report/report_pdf.h"

#include "model/chart_math.h"
#include "model/load_step.h"
#include "report/load_step_chart.h"
#include "model/session_filter.h"
#include "repository/alarm_exporter.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <functional>

namespace orvato {

namespace {

// The program's colours (Theme.qml): text, the brand's dark blue for
// headings, dividers, and the error colour for values that could not be read.
const QColor kText(0x21, 0x21, 0x21);
const QColor kBrand(0x00, 0x51, 0x8B);
const QColor kMuted(0x61, 0x61, 0x61);
const QColor kRule(0xE0, 0xE0, 0xE0);
const QColor kFailure(0xC6, 0x28, 0x28);
// A value to doubt: outside its range, or where the board's words disagree.
const QColor kWarning(0x9A, 0x5B, 0x00);

// Nunito, the program's own font, from its resources; the system's when it cannot be loaded.
QString fontFamily() {
    // A static, so the fonts are registered once, at the first call, and later calls return the
    // stored name. addApplicationFont gives -1 when a font cannot be loaded, which leaves the list
    // empty and leads to the system font.
    static const QString family = [] {
        const int regular = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/Nunito-Regular.ttf"));
        // Registers the bold face for the fonts made with setBold. Its result is not looked at:
        // the family's name comes from the regular face.
        QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/Nunito-Bold.ttf"));
        const QStringList families = regular >= 0 ? QFontDatabase::applicationFontFamilies(regular) : QStringList();
        return families.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont).family() : families.first();
    }();
    return family;
}

QString couldNotBeRead(const QString &error) { return QStringLiteral("Could not be read: ") + error; }
// The window's date and time, written once (the archive's tiles and titles).
QString dateTimeText(const QDateTime &t) { return tileDateText(t); }

// The shares of a table's columns add up to 1. drawRow just steps right by each share, so a larger
// sum would run over the right edge and a smaller one would leave a gap there.
struct Column {
    QString title;
    double share; // of the page's width
    Qt::Alignment align = Qt::AlignLeft;
};

struct Cell {
    QString text;
    QColor colour = kText;
};
using Row = QList<Cell>;

// A value, and on the line under it what the reader should doubt about it.
Cell valueCell(const QString &value, const QString &remark) {
    // Without a remark the cell keeps the normal text colour; with one the whole cell, value
    // included, takes the warning colour. The limit of 30 counts both texts but not the comma and
    // space between them: a value of 10 characters and a remark of 20 share a line, a remark of 21
    // goes underneath.
    if (remark.isEmpty()) return {value};
    // A short value and its note share a line.
    if (value.size() + remark.size() <= 30) return {value + QStringLiteral(", ") + remark, kWarning};
    return {value + QStringLiteral("\nNote: ") + remark, kWarning};
}

// An error wins: when one is set, the entry's value and remark are not shown.
Row entryRow(const ReportEntry &e) {
    if (!e.error.isEmpty()) return {{e.label}, {couldNotBeRead(e.error), kFailure}};
    return {{e.label}, valueCell(e.value, e.remark)};
}

// A chart's frame: its plot area and the ranges drawn in it.
struct PlotFrame {
    QRectF area;
    double x0 = 0, x1 = 1;
    ValueAxis axis;
    // Needs x1 to differ from x0, which drawPlot sees to. With a range of 0 to 60, x = 15 lands a
    // quarter of the way across the area.
    double mapX(double x) const { return area.left() + (x - x0) / (x1 - x0) * area.width(); }
    // Measured up from the bottom edge, because the painter's y grows downwards: axis.y0 falls on
    // the bottom of the area and axis.y1 on its top.
    double mapY(double y) const { return area.bottom() - (y - axis.y0) / (axis.y1 - axis.y0) * area.height(); }
};

// One line of a chart in chart coordinates, in the style of session line
// `style`; a value that is not finite breaks it.
struct PlotLine {
    QList<QPointF> points;
    // The line's index in the session. The legend uses the same index, so a line and its swatch
    // get the same pen.
    size_t style = 0;
};

// What drawPlot needs for one chart. The value range is not given here but found from the points.
// Ticks outside x0 to x1 are skipped, and without an xLabel the plain number is printed.
struct Plot {
    QString caption; // the value axis's unit
    double x0 = 0, x1 = 1;
    QList<PlotLine> lines;
    QList<double> xTicks;
    std::function<QString(double)> xLabel;
};

// One entry of a chart's legend: its swatch drawn into the rectangle given.
struct LegendItem {
    QString text;
    // Called in the drawing pass only, between a save and a restore of the painter, so it may
    // change pen or brush freely.
    std::function<void(QPainter &, const QRectF &)> swatch;
};

// Lays the report out page by page. A first pass without a painter counts
// the pages; the second draws them, every footer knowing the total.
class Pages {
public:
    // A null painter makes this the counting pass, where the total is not yet known and 0 will do,
    // as the footer returns before reading it. Writer, painter and report are kept by reference or
    // pointer and must outlive the object.
    Pages(QPdfWriter &writer, QPainter *painter, const CommissioningReport &report, int totalPages)
        : _writer(writer), _painter(painter), _report(report), _total(totalPages), _dpi(writer.resolution()) {}

    // The number of the page begun, counted from 1. Once the layout has run to its end, this is
    // the report's page count.
    int pages() const { return _page; }

    // Makes no check for room, unlike the other blocks: layOut calls it first, on an empty page.
    void title(const QString &text) {
        const QFont f = font(20, true);
        const double h = lineHeight(f);
        draw(QRectF(0, _y, width(), h), text, f, kBrand, Qt::AlignLeft | Qt::AlignVCenter);
        _y += h + mm(3);
    }

    // A section's heading, kept on the page of what follows it.
    void heading(const QString &text) {
        const QFont f = font(14, true);
        const double h = lineHeight(f);
        // Asks for room for the gap above, the heading, the 3 mm below it (1 mm before the rule
        // and 2 mm after) and three body rows, so that a heading does not end up alone at the foot
        // of a page.
        ensure(mm(5) + h + mm(3) + 3 * rowHeight(font(9.5)));
        // At the top of a page the gap above is dropped, also when ensure has just begun that
        // page.
        if (_y > 0) _y += mm(5);
        draw(QRectF(0, _y, width(), h), text, f, kBrand, Qt::AlignLeft | Qt::AlignVCenter);
        _y += h + mm(1);
        line(QLineF(0, _y, width(), _y), kBrand, mm(0.3));
        _y += mm(2);
    }

    void subheading(const QString &text) {
        const QFont f = font(11, true);
        const double h = textHeight(text, f, width());
        // Two body rows must fit below, for the reason given in heading. The text may wrap, so its
        // height is measured instead of taken as one line.
        ensure(mm(2) + h + 2 * rowHeight(font(9.5)));
        if (_y > 0) _y += mm(2);
        draw(QRectF(0, _y, width(), h), text, f, kText, Qt::AlignLeft, true);
        _y += h + mm(1);
    }

    // Line by line, so a long text goes on over the next page.
    void paragraph(const QString &text, const QColor &colour = kText) {
        const QFont f = font(9.5);
        for (const QString &lineText : text.split(QLatin1Char('\n'))) {
            // One line height is the least a line gets, so an empty line in the text stays an
            // empty line on the page.
            const double h = std::max(textHeight(lineText, f, width()), lineHeight(f));
            ensure(h);
            draw(QRectF(0, _y, width(), h), lineText, f, colour, Qt::AlignLeft, true);
            _y += h;
        }
        _y += mm(1.5);
    }

    // Label and value side by side. The columns have no titles, so the table is asked to leave out
    // its heading row.
    void entries(const QList<ReportEntry> &list) {
        QList<Row> rows;
        for (const ReportEntry &e : list) rows << entryRow(e);
        table({{QString(), 0.42}, {QString(), 0.58}}, rows, false);
    }

    // Rows never split; the heading row repeats on every page the table reaches.
    void table(const QList<Column> &columns, const QList<Row> &rows, bool withHeading = true) {
        const QFont body = font(9.5), bold = font(9.5, true);
        Row heading;
        for (const Column &c : columns) heading << Cell{c.title};
        const double headingHeight = withHeading ? rowHeightOf(columns, heading, bold) : 0;
        // True while the heading row is still due: before the first row, and again after each page
        // change.
        bool pageStart = true;
        for (const Row &row : rows) {
            const double h = rowHeightOf(columns, row, body);
            // The heading's height counts only where it is due. With the bottom at 1000, a heading
            // of 30 and a row of 20, a table starting at 960 needs 1010 and moves to the next page
            // with its heading, while a later row at 960 still fits. A row on an empty page is
            // placed whatever its height, as another new page would give it no more room.
            if (_y > 0 && _y + h + (pageStart ? headingHeight : 0) > bottom()) {
                newPage();
                pageStart = true;
            }
            if (pageStart && withHeading) {
                drawRow(columns, heading, bold, headingHeight);
                line(QLineF(0, _y + headingHeight, width(), _y + headingHeight), kText, mm(0.25));
                _y += headingHeight;
            }
            pageStart = false;
            drawRow(columns, row, body, h);
            line(QLineF(0, _y + h, width(), _y + h), kRule, mm(0.15));
            _y += h;
        }
        _y += mm(2);
    }

    // Voltage, frequency and excitation against the seconds since the start,
    // on one value axis, in the dashboard's colours; a legend under it.
    void chart(const ReportSession &session) {
        QList<LegendItem> legend;
        // The index passed to lineLegend must be the one sessionPlot gives the line as its style,
        // or the legend would show another line's pen.
        for (size_t i = 0; i < session.lines.size(); ++i) {
            const ReportLine &l = session.lines[i];
            legend << lineLegend(l.unit.isEmpty() ? l.name : QStringLiteral("%1 (%2)").arg(l.name, l.unit), i);
        }
        plot(sessionPlot(session), 80, legend);
    }

    // A chart heightMm high and its legend, on one page.
    void plot(const Plot &plot, double heightMm, const QList<LegendItem> &legend) {
        const QFont small = font(7.5);
        // Room for chart and legend is taken in one go, so no page change can fall between them.
        // plotHeight must therefore add up the same gaps and wrap the legend at the same places as
        // the code below.
        ensure(plotHeight(heightMm, legend));
        const double h = mm(heightMm);
        if (_painter) drawPlot(plot, QRectF(0, _y, width(), h), small);
        _y += h + mm(1);
        // The same 14 mm by which drawPlot indents its plot area, so the legend begins under the
        // area's left edge.
        double x = mm(14);
        const double swatch = mm(6);
        for (const LegendItem &item : legend) {
            const double w = QFontMetricsF(small, &_writer).horizontalAdvance(item.text) + mm(1);
            // The first entry of a line is not wrapped even when it is too wide, which would only
            // leave an empty line above it. On a page 178 mm wide, entries with 60 mm of text
            // start at 14 and 88.5 mm; a third would start at 163 mm and goes to a second line.
            if (x > mm(14) && x + swatch + mm(1.5) + w > width()) {
                x = mm(14);
                _y += lineHeight(small) + mm(1);
            }
            if (_painter) {
                _painter->save();
                item.swatch(*_painter, QRectF(x, _y, swatch, lineHeight(small)));
                _painter->restore();
            }
            x += swatch + mm(1.5);
            draw(QRectF(x, _y, w, lineHeight(small)), item.text, small, kText, Qt::AlignLeft | Qt::AlignVCenter);
            x += w + mm(6);
        }
        _y += lineHeight(small) + mm(3);
    }

    // The height plot() takes, its legend on as many lines as it needs.
    double plotHeight(double heightMm, const QList<LegendItem> &legend) const {
        // Walks the legend with the same font, start and wrap test as plot(), counting lines
        // instead of drawing them.
        const QFont small = font(7.5);
        int lines = 1;
        double x = mm(14);
        for (const LegendItem &item : legend) {
            const double w = mm(6) + mm(1.5) + QFontMetricsF(small, &_writer).horizontalAdvance(item.text) + mm(1);
            if (x > mm(14) && x + w > width()) ++lines, x = mm(14);
            x += w + mm(6);
        }
        // There is one gap of 1 mm fewer than there are legend lines. A chart of 80 mm with two
        // lines takes 80 + 1 + 1 + 3 = 85 mm and two line heights.
        return mm(heightMm) + mm(1) + lines * lineHeight(small) + (lines - 1) * mm(1) + mm(3);
    }

    // A legend entry of a line drawn in session line style's pen.
    LegendItem lineLegend(const QString &text, size_t style) const {
        const double w = mm(0.8);
        // Style and width are captured by value, because the swatch is drawn later, in plot(),
        // when this call is over.
        return {text, [style, w](QPainter &p, const QRectF &r) {
                    p.setPen(linePen(style, w));
                    p.drawLine(QLineF(r.left(), r.center().y(), r.right(), r.center().y()));
                }};
    }

    // The heights the layout weighs before it places a block.
    double headingHeight() const { return mm(5) + lineHeight(font(14, true)) + mm(3); }
    // These sums repeat what the drawing methods add to the cursor, so a gap changed there must be
    // changed here too. The gap above is counted even though the top of a page drops it, so there
    // the result is slightly too high.
    double subheadingHeight(const QString &text) const { return mm(2) + textHeight(text, font(11, true), width()) + mm(1); }
    double paragraphHeight(const QString &text) const {
        const QFont f = font(9.5);
        double h = 0;
        for (const QString &lineText : text.split(QLatin1Char('\n'))) h += std::max(textHeight(lineText, f, width()), lineHeight(f));
        return h + mm(1.5);
    }
    // Counts the heading row once, as for a table that stays on one page, which is what
    // loadStepSection weighs it for. The 2 mm are the gap that table() leaves after its last row.
    double tableHeight(const QList<Column> &columns, const QList<Row> &rows) const {
        Row heading;
        for (const Column &c : columns) heading << Cell{c.title};
        double h = rowHeightOf(columns, heading, font(9.5, true)) + mm(2);
        for (const Row &row : rows) h += rowHeightOf(columns, row, font(9.5));
        return h;
    }
    // The room a page has below its top, and what is left on this one.
    double pageRoom() const { return bottom(); }
    // In device units, like the other heights here; keepTogether, plot and drawn take millimetres
    // instead.
    double roomLeft() const { return bottom() - _y; }
    // Called with 1 it gives the device units in a millimetre, by which a measured height is
    // divided before it goes to keepTogether.
    double millimetres(double v) const { return mm(v); }

    // What follows, heightMm high, starts on a new page unless it fits on this one.
    void keepTogether(double heightMm) { ensure(mm(heightMm)); }

    // A new page, unless the page begun is still empty.
    void pageBreak() {
        if (_y > 0) newPage();
    }
    void newPage() {
        // The footer must come first: it belongs to the page being left and prints that page's
        // number. When counting, the writer is left alone and only the number and the cursor
        // change.
        footer();
        if (_painter) _writer.newPage();
        ++_page;
        _y = 0;
    }
    // Ends the last page.
    void finish() { footer(); }

private:
    // Millimetres to device units, by way of the 25.4 mm in an inch: at 1200 dots per inch, 10 mm
    // are about 472 units.
    double mm(double v) const { return v * _dpi / 25.4; }
    double width() const { return _writer.width(); }
    // The footer's line and 4 mm above it. The footer's rule lies 1.5 mm above the text, so 2.5 mm
    // stay free between the page's contents and the rule.
    double footerHeight() const { return lineHeight(font(8)) + mm(4); }
    double bottom() const { return _writer.height() - footerHeight(); }

    QFont font(double points, bool bold = false) const {
        QFont f(fontFamily());
        f.setPointSizeF(points);
        f.setBold(bold);
        // Any letter spacing turns ligatures off: "fi" stays two letters a
        // search finds, not one glyph. A 64th of a device pixel shows nowhere.
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0 / 64);
        return f;
    }
    // Measured for the writer, not the screen, so heights are in the units the PDF is drawn in and
    // the same in both passes.
    double lineHeight(const QFont &f) const { return QFontMetricsF(f, &_writer).height(); }
    double textHeight(const QString &text, const QFont &f, double w) const {
        // The height of 1e9 sets no real limit, so the result depends on the width alone, at which
        // the text wraps.
        return QFontMetricsF(f, &_writer).boundingRect(QRectF(0, 0, w, 1e9), Qt::TextWordWrap, text).height();
    }
    double padX() const { return mm(1.2); }
    double padY() const { return mm(0.8); }
    double rowHeight(const QFont &f) const { return lineHeight(f) + 2 * padY(); }
    // The tallest cell sets the height, with one line as the least. Cells are measured at the
    // column's width less the padding on both sides; drawRow must draw into that same width, or
    // the text would wrap differently from what was measured.
    double rowHeightOf(const QList<Column> &columns, const Row &row, const QFont &f) const {
        double h = lineHeight(f);
        for (qsizetype i = 0; i < columns.size() && i < row.size(); ++i)
            h = std::max(h, textHeight(row[i].text, f, columns[i].share * width() - 2 * padX()));
        return h + 2 * padY();
    }

    void ensure(double h) {
        // A block higher than a whole page is placed on an empty page as it is; without the test
        // for _y > 0 it would first leave that page blank.
        if (_y > 0 && _y + h > bottom()) newPage();
    }

    void draw(const QRectF &r, const QString &text, const QFont &f, const QColor &colour, Qt::Alignment align, bool wrap = false) {
        // Nothing to draw when counting. Callers move the cursor themselves, outside this method,
        // so the return changes no position.
        if (!_painter) return;
        _painter->setFont(f);
        _painter->setPen(colour);
        _painter->drawText(r, align.toInt() | (wrap ? int(Qt::TextWordWrap) : 0), text);
    }
    void line(const QLineF &l, const QColor &colour, double w) {
        if (!_painter) return;
        // Flat caps end the line exactly at its end points, so rules and grid lines do not stick
        // out by half their width.
        _painter->setPen(QPen(colour, w, Qt::SolidLine, Qt::FlatCap));
        _painter->drawLine(l);
    }
    void drawRow(const QList<Column> &columns, const Row &row, const QFont &f, double h) {
        double x = 0;
        // A row with fewer cells than columns leaves the remaining ones blank; x still moves on,
        // so the cells stay under their headings.
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const double w = columns[i].share * width();
            if (i < row.size())
                draw(QRectF(x + padX(), _y + padY(), w - 2 * padX(), h - 2 * padY()), row[i].text, f, row[i].colour,
                     columns[i].align | Qt::AlignTop, true);
            x += w;
        }
    }

    void footer() {
        if (!_painter) return;
        const QFont f = font(8);
        const double h = lineHeight(f);
        // At the very bottom of the printable height, below bottom(), where the blocks checked for
        // room do not reach.
        const double y = _writer.height() - h;
        line(QLineF(0, y - mm(1.5), width(), y - mm(1.5)), kRule, mm(0.2));
        // Both texts go into one arg call, which fills the places in a single pass: a "%2" within
        // the board type would be printed as it is and not replaced by the serial number.
        const QString board = QStringLiteral("Commissioning report \u00b7 Board %1, serial number %2").arg(_report.boardType, _report.serialNumber);
        draw(QRectF(0, y, width() * 0.75, h), board, f, kMuted, Qt::AlignLeft | Qt::AlignVCenter);
        draw(QRectF(width() * 0.75, y, width() * 0.25, h), QStringLiteral("Page %1 of %2").arg(_page).arg(_total), f, kMuted,
             Qt::AlignRight | Qt::AlignVCenter);
    }

public:
    // Static, so that the swatch made in lineLegend can use it without holding on to this object.
    static QPen linePen(size_t line, double w) { return sessionLinePen(line, w); }
    // A block heightMm high drawn by fn into the box the layout gives it, on one page.
    void drawn(double heightMm, const std::function<void(QPainter &, const QRectF &)> &fn) {
        // The box given to fn leaves out the 3 mm gap below it. When counting, fn is not called,
        // so it must not be relied on for anything that affects the layout.
        ensure(drawnHeight(heightMm));
        if (_painter) {
            _painter->save();
            fn(*_painter, QRectF(0, _y, width(), mm(heightMm)));
            _painter->restore();
        }
        _y += drawnHeight(heightMm);
    }
    // Takes millimetres and returns device units, with the gap below included: a block of 62 mm
    // takes the room of 65 mm.
    double drawnHeight(double heightMm) const { return mm(heightMm) + mm(3); }
    // The charts' labels: a plot's small print.
    QFont chartFont() const { return font(7.5); }

private:

    // The whole session, from its start to its last reading, in enough points
    // per line for the print however long the session.
    static Plot sessionPlot(const ReportSession &session) {
        Plot plot;
        QStringList units;
        // Each unit once, in the order the lines bring them: lines in V, V and Hz give the caption
        // "V, Hz".
        for (const ReportLine &l : session.lines)
            if (!l.unit.isEmpty() && !units.contains(l.unit)) units << l.unit;
        plot.caption = units.join(QStringLiteral(", "));
        plot.x0 = 0;
        // The axis covers at least one second, so a session without readings, or with a single one
        // at its start, still has a range to divide by.
        plot.x1 = 1;
        for (const ReportLine &l : session.lines)
            if (!l.samples.isEmpty()) plot.x1 = std::max(plot.x1, double(chartX(session.startMs, l.samples.last().time)));
        constexpr int columns = 800;
        for (size_t i = 0; i < session.lines.size(); ++i)
            plot.lines << PlotLine{decimate(session.lines[i].samples, session.startMs, plot.x0, plot.x1, columns), i};
        const double step = timeTickStep(plot.x1 - plot.x0, 6);
        // Ticks are multiples of the step, beginning with the first one at or after x0. The 1e-9
        // keeps the last tick when repeated adding lands a hair beyond the end: a step of 10 up to
        // 60 gives seven ticks, 0 to 60.
        for (double x = std::ceil(plot.x0 / step) * step; x <= plot.x1 + 1e-9; x += step) plot.xTicks << x;
        plot.xLabel = [](double x) { return formatSeconds(x); };
        return plot;
    }

    // Must be called with a painter set, as plot() does, because it uses the painter directly
    // further down. It leaves the cursor to plot().
    void drawPlot(const Plot &plot, const QRectF &box, const QFont &small) {
        const double labelHeight = lineHeight(small);
        // The value axis is shared: its caption names the lines' units.
        if (!plot.caption.isEmpty())
            draw(QRectF(box.left(), box.top(), box.width(), labelHeight), plot.caption, small, kMuted, Qt::AlignLeft | Qt::AlignVCenter);
        const double top = box.top() + labelHeight + mm(1.5);
        PlotFrame frame;
        // Leaves 14 mm on the left for the value labels, 2 mm on the right, the caption's line
        // above and one line of time labels below.
        frame.area = QRectF(box.left() + mm(14), top, box.width() - mm(16), box.bottom() - top - mm(2) - labelHeight);
        frame.x0 = plot.x0;
        // An empty or reversed range becomes one unit wide, so that mapX does not divide by zero.
        frame.x1 = plot.x1 > plot.x0 ? plot.x1 : plot.x0 + 1;
        // Infinite values start the search, so the first finite point sets both ends. When no line
        // has a finite value, lo stays above hi, and valueAxis is called with the two as they are.
        double lo = INFINITY, hi = -INFINITY;
        for (const PlotLine &l : plot.lines)
            for (const QPointF &p : l.points)
                if (std::isfinite(p.y())) lo = std::min(lo, p.y()), hi = std::max(hi, p.y());
        frame.axis = valueAxis(lo, hi, 6);
        const QRectF &area = frame.area;

        // The grid and the axes are drawn before the lines, so the curves lie on top of them.
        for (double y : frame.axis.ticks) {
            const double py = frame.mapY(y);
            line(QLineF(area.left(), py, area.right(), py), kRule, mm(0.15));
            // The label is centred on its grid line and ends 1 mm before the plot area. Up to six
            // significant digits without trailing zeros: 230 is printed as 230 and 49.5 as 49.5.
            draw(QRectF(box.left(), py - labelHeight / 2, mm(13), labelHeight), QString::number(y, 'g', 6), small, kMuted, Qt::AlignRight | Qt::AlignVCenter);
        }
        for (double x : plot.xTicks) {
            if (x < frame.x0 - 1e-9 || x > frame.x1 + 1e-9) continue;
            const double px = frame.mapX(x);
            line(QLineF(px, area.top(), px, area.bottom()), kRule, mm(0.15));
            draw(QRectF(px - mm(10), area.bottom() + mm(1), mm(20), labelHeight), plot.xLabel ? plot.xLabel(x) : QString::number(x), small, kMuted,
                 Qt::AlignHCenter | Qt::AlignTop);
        }
        line(QLineF(area.bottomLeft(), area.bottomRight()), kMuted, mm(0.25));
        line(QLineF(area.bottomLeft(), area.topLeft()), kMuted, mm(0.25));

        // The clip set next must be undone by the restore at the end; otherwise the legend and the
        // rest of the page would be cut to the plot area.
        _painter->save();
        _painter->setClipRect(area);
        _painter->setBrush(Qt::NoBrush);
        for (const PlotLine &l : plot.lines) {
            _painter->setPen(linePen(l.style, mm(0.35)));
            // A value that is not a number breaks the line.
            QPolygonF run;
            // Draws the points gathered since the last break and empties the run. A single point
            // is drawn as a dot, because a polyline needs two to show. Values 1, 2, not a number,
            // 3 give a line from 1 to 2 and a dot at 3.
            auto flush = [&] {
                if (run.size() == 1) _painter->drawPoint(run.first());
                else if (run.size() > 1) _painter->drawPolyline(run);
                run.clear();
            };
            for (const QPointF &p : l.points) {
                if (!std::isfinite(p.y())) {
                    flush();
                    continue;
                }
                run.append(QPointF(frame.mapX(p.x()), frame.mapY(p.y())));
            }
            // The last run has no break after it and would be lost without this call.
            flush();
        }
        _painter->restore();
    }

    QPdfWriter &_writer;
    QPainter *_painter;
    const CommissioningReport &_report;
    int _total;
    double _dpi;
    int _page = 1;
    // The cursor: the distance from the top of the printable area to the next block, in device
    // units. 0 means that the page is still empty, and the checks for room, gaps and page breaks
    // rely on this.
    double _y = 0;
};

// Used both for weighing the chart's room and for drawing it; the two must agree, or the page
// decisions in loadStepSection would be made for another height.
constexpr double kStepChartMm = 62;

// Builds the texts and rows first, weighs their heights to decide where the section starts, and
// then draws from the same texts and rows, so what was measured is what is placed.
void loadStepSection(Pages &p, const LoadStepRecord &record) {
    const LoadStepAnalysis &a = record.analysis;
    const QString about = QStringLiteral("Class %1, rated %2 V and %3 Hz, %4 readings per second, tested %5.")
                              .arg(a.performanceClass.name, QString::number(a.ratedVoltage, 'f', 1), QString::number(a.ratedFrequency, 'f', 2),
                                   QString::number(a.sampleRateHz, 'f', 1), dateTimeText(QDateTime::fromMSecsSinceEpoch(record.timeMs).toLocalTime()));
    // The shares add up to 1: 0.055 + 0.08 + 0.12, three of 0.1 for voltage, three of 0.115 for
    // frequency, and 0.1 for the verdict.
    const QList<Column> columns{{QStringLiteral("Step"), 0.055},
                                {QStringLiteral("Start (s)"), 0.08, Qt::AlignRight},
                                {QStringLiteral("Kind"), 0.12},
                                {QStringLiteral("Voltage deviation (%)"), 0.1, Qt::AlignRight},
                                {QStringLiteral("Voltage recovery (s)"), 0.1, Qt::AlignRight},
                                {QStringLiteral("Voltage overshoot (%)"), 0.1, Qt::AlignRight},
                                {QStringLiteral("Frequency deviation (%)"), 0.115, Qt::AlignRight},
                                {QStringLiteral("Frequency recovery (s)"), 0.115, Qt::AlignRight},
                                {QStringLiteral("Frequency overshoot (%)"), 0.115, Qt::AlignRight},
                                {QStringLiteral("Verdict"), 0.1}};
    QList<Row> rows;
    for (qsizetype i = 0; i < a.steps.size(); ++i) {
        const LoadStep &s = a.steps[i];
        rows << Row{{QString::number(i + 1)},
                    {loadStepSecondsText(s.startSeconds)},
                    {loadStepKindName(s.kind)},
                    {loadStepPercentText(s.voltage.deviationPercent)},
                    {loadStepSecondsText(s.voltage.recoverySeconds)},
                    {loadStepPercentText(s.voltage.overshootPercent)},
                    {loadStepPercentText(s.frequency.deviationPercent)},
                    {loadStepSecondsText(s.frequency.recoverySeconds)},
                    {loadStepPercentText(s.frequency.overshootPercent)},
                    Cell{loadStepVerdictWord(s.pass), s.pass ? kBrand : kFailure}};
    }
    // The words the window and the command line use for the same test.
    const QString verdict = loadStepVerdictText(a);
    // One source for the title, which is needed once to measure how far it wraps and once to draw
    // it. Steps are numbered from 1, the list from 0.
    const auto stepTitle = [&a](qsizetype i) {
        const LoadStep &s = a.steps[i];
        return QStringLiteral("Step %1 at %2 s: %3, %4")
            .arg(i + 1)
            .arg(loadStepSecondsText(s.startSeconds), loadStepKindName(s.kind), loadStepVerdictWord(s.pass));
    };
    const auto chartBlock = [&](qsizetype i) { return p.subheadingHeight(stepTitle(i)) + p.drawnHeight(kStepChartMm); };

    // The heading, the figures and the first chart share a page; the whole
    // section does when it fits on one.
    double head = p.headingHeight() + p.paragraphHeight(about);
    // The same condition decides below whether the table is drawn, so a test without steps
    // reserves no room for one.
    if (!rows.isEmpty()) head += p.tableHeight(columns, rows);
    head += p.paragraphHeight(verdict);
    double whole = head;
    for (qsizetype i = 0; i < a.steps.size(); ++i) whole += chartBlock(i);
    const double firstBlock = head + (a.steps.isEmpty() ? 0 : chartBlock(0));
    // Kept together only when an empty page can hold it. With room for 260 mm, a head of 90 mm and
    // chart blocks of 73 mm, two steps make 236 mm and stay whole; three make 309 mm, so just the
    // head and the first chart, 163 mm, are kept together. If even that is too high, the section
    // simply begins where the cursor is.
    if (whole <= p.pageRoom()) p.keepTogether(whole / p.millimetres(1));
    else if (firstBlock <= p.pageRoom()) p.keepTogether(firstBlock / p.millimetres(1));

    p.heading(QStringLiteral("Load step test"));
    p.paragraph(about);
    if (!rows.isEmpty()) p.table(columns, rows);
    p.paragraph(verdict, loadStepTestPassed(a) ? kText : kFailure);
    // For the chart before the last, the room is weighed for both. With 100 mm left and blocks of
    // 73 mm, one would fit but the two need 146 mm, so both go to a new page. The first step is
    // left out, since it belongs with the figures above it.
    for (qsizetype i = 0; i < a.steps.size(); ++i) {
        // The last chart never alone on its page: the one before goes with it.
        if (i >= 1 && i == a.steps.size() - 2 && p.roomLeft() >= chartBlock(i) && p.roomLeft() < chartBlock(i) + chartBlock(i + 1))
            p.newPage();
        p.keepTogether(chartBlock(i) / p.millimetres(1));
        p.subheading(stepTitle(i));
        // The window's chart of the step, drawn at print resolution.
        LoadStepChartView view{.samples = &record.samples, .ratedVoltage = a.ratedVoltage, .ratedFrequency = a.ratedFrequency,
                               .performanceClass = a.performanceClass, .analysis = &a, .stepIndex = i, .font = p.chartFont()};
        // The view may be captured by reference, because drawn calls the function before it
        // returns and does not keep it.
        p.drawn(kStepChartMm, [&view](QPainter &painter, const QRectF &box) { drawLoadStepChart(painter, box, view); });
    }
}

// Runs once for counting and once for drawing, so it must decide the same both times: its choices
// may depend on the report and on measured heights, not on the time or on which pass this is.
void layOut(Pages &p, const CommissioningReport &r) {
    p.title(QStringLiteral("Commissioning report"));
    p.entries({{QStringLiteral("Date and time"), dateTimeText(r.createdAt), {}},
               {QStringLiteral("Technician"), r.technician.isEmpty() ? QStringLiteral("Not given") : r.technician, {}},
               {QStringLiteral("Link"), r.link.isEmpty() ? QStringLiteral("Not known") : r.link, {}}});
    p.subheading(QStringLiteral("Notes"));
    p.paragraph(r.notes.isEmpty() ? QStringLiteral("None") : r.notes);

    p.heading(r.board.title);
    p.entries(r.board.entries);

    p.heading(QStringLiteral("Settings"));
    for (const ReportGroup &g : r.settings) {
        p.subheading(g.title);
        p.entries(g.entries);
    }

    p.heading(QStringLiteral("Configuration and status words"));
    for (const ReportFlagWord &w : r.words) {
        p.subheading(w.value ? QStringLiteral("%1: %2").arg(w.title, hexWordText(*w.value)) : w.title);
        // A word that could not be read gets its error in place of the flags, and the loop goes on
        // with the next word.
        if (!w.value) {
            p.paragraph(couldNotBeRead(w.error), kFailure);
            continue;
        }
        if (!w.remark.isEmpty()) p.paragraph(QStringLiteral("Note: ") + w.remark, kWarning);
        // One named flag is enough to give the whole word's table three columns; a flag without a
        // name then has an empty first cell. The rows and the columns chosen below must both
        // follow this same value.
        const bool named = std::any_of(w.flags.cbegin(), w.flags.cend(), [](const ReportFlag &f) { return !f.name.isEmpty(); });
        QList<Row> rows;
        for (const ReportFlag &f : w.flags) {
            const Cell state{f.on ? QStringLiteral("On") : QStringLiteral("Off"), f.on ? kBrand : kMuted};
            rows << (named ? Row{{f.name}, {f.description}, state} : Row{{f.description}, state});
        }
        if (named)
            p.table({{QStringLiteral("Flag"), 0.25}, {QStringLiteral("Description"), 0.6}, {QStringLiteral("State"), 0.15}}, rows);
        else
            p.table({{QStringLiteral("Flag"), 0.85}, {QStringLiteral("State"), 0.15}}, rows);
    }

    p.heading(QStringLiteral("Alarms"));
    p.subheading(QStringLiteral("Active alarms"));
    // The error is tested before the empty list, so that alarms that could not be read are not
    // reported as "None".
    if (!r.alarms.activeError.isEmpty()) p.paragraph(couldNotBeRead(r.alarms.activeError), kFailure);
    else if (r.alarms.active.isEmpty()) p.paragraph(QStringLiteral("None"));
    else {
        QList<Row> rows;
        for (const Alarm &a : r.alarms.active) rows << Row{{a.description}, {a.mnemonic}};
        p.table({{QStringLiteral("Alarm"), 0.75}, {QStringLiteral("Code"), 0.25}}, rows);
    }
    p.subheading(QStringLiteral("Statistics"));
    if (!r.alarms.statisticsError.isEmpty()) {
        p.paragraph(couldNotBeRead(r.alarms.statisticsError), kFailure);
    } else {
        p.paragraph(QStringLiteral("Board Active Time: %1 s").arg(AlarmExporter::activeTime(r.alarms.statistics)));
        QList<Row> rows;
        for (const AlarmStatistics &s : r.alarms.statistics)
            rows << Row{{AlarmExporter::statisticName(s)}, {QString::number(s.count)}, {QString::number(s.duration)}};
        if (!rows.isEmpty())
            p.table({{QStringLiteral("Alarm"), 0.5}, {QStringLiteral("Number of events"), 0.25, Qt::AlignRight},
                     {QStringLiteral("Total active time (s)"), 0.25, Qt::AlignRight}},
                    rows);
    }
    p.subheading(QStringLiteral("Latest log entries, newest first"));
    if (!r.alarms.logsError.isEmpty()) p.paragraph(couldNotBeRead(r.alarms.logsError), kFailure);
    else if (r.alarms.latestLogs.isEmpty()) p.paragraph(QStringLiteral("None"));
    else {
        QList<Row> rows;
        // Printed in the order of the list and numbered from 1. Nothing is sorted here, so the
        // list itself has to come newest first, as the subheading says.
        for (qsizetype i = 0; i < r.alarms.latestLogs.size(); ++i) {
            const AlarmStateLog &log = r.alarms.latestLogs[i];
            rows << Row{{QString::number(i + 1)}, {AlarmExporter::stateText(log)}, {QString::number(log.duration)}};
        }
        p.table({{QStringLiteral("#"), 0.1}, {QStringLiteral("State"), 0.65}, {QStringLiteral("Duration (s)"), 0.25, Qt::AlignRight}}, rows);
    }

    p.heading(r.live.title);
    p.entries(r.live.entries);

    if (r.session) {
        const ReportSession &s = *r.session;
        // The session's figures and its chart on one page.
        p.keepTogether(140);
        // The 140 mm just asked for are a fixed allowance, not a measured height as in
        // loadStepSection. The chart alone takes 84 mm and its legend lines; if the figures above
        // leave too little, it moves to the next page by its own check.
        p.heading(QStringLiteral("Recorded session"));
        p.entries({{QStringLiteral("Board"), s.name.isEmpty() ? QStringLiteral("Not named") : s.name, {}},
                   {QStringLiteral("Start"), dateTimeText(QDateTime::fromMSecsSinceEpoch(s.startMs).toLocalTime()), {}},
                   {QStringLiteral("Duration"), formatSeconds(double(s.durationSecs)), {}}});
        QList<Row> rows;
        for (const ReportLine &l : s.lines) {
            // A line without figures still gets its row, with two blank cells to fill up the four
            // columns.
            if (l.figures)
                rows << Row{{l.name}, {measurementText(l.figures->min, l.unit)}, {measurementText(l.figures->mean, l.unit)}, {measurementText(l.figures->max, l.unit)}};
            else
                rows << Row{{l.name}, {QStringLiteral("No readings")}, {}, {}};
        }
        p.table({{QStringLiteral("Line"), 0.25},
                 {QStringLiteral("Minimum"), 0.25, Qt::AlignRight},
                 {QStringLiteral("Mean"), 0.25, Qt::AlignRight},
                 {QStringLiteral("Maximum"), 0.25, Qt::AlignRight}},
                rows);
        p.chart(s);
    }

    if (r.loadStep) loadStepSection(p, *r.loadStep);

    p.pageBreak();
    p.heading(QStringLiteral("Appendix: registers"));
    p.paragraph(QStringLiteral("Each value as the sections above show it. Implausible: the bits read make no number the board would hold, and are shown as they are."),
                kMuted);
    // An error does not end the appendix: the registers that the report does hold are still listed
    // below it.
    if (!r.appendix.error.isEmpty()) p.paragraph(QStringLiteral("The registers could not all be read: ") + r.appendix.error, kFailure);
    QList<Row> rows;
    for (const ReportRegister &reg : r.appendix.registers)
        rows << Row{{QString::number(reg.address)}, {reg.description}, valueCell(reg.value, reg.remark), {reg.unit}};
    if (!rows.isEmpty())
        p.table({{QStringLiteral("Address"), 0.1, Qt::AlignRight},
                 {QStringLiteral("Description"), 0.42},
                 {QStringLiteral("Value"), 0.38, Qt::AlignRight},
                 {QStringLiteral("Unit"), 0.1}},
                rows);
    // newPage draws the footer of a page being left, so the last page gets its footer here. This
    // must stay the last call.
    p.finish();
}

} // namespace

Result<QByteArray> renderReportPdf(const CommissioningReport &report) {
    // Without one, Qt has no fonts to measure and draw the text with.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return Result<QByteArray>::err(QStringLiteral("Drawing the report needs a GUI application"));
    QBuffer buffer;
    if (!buffer.open(QIODevice::WriteOnly)) return Result<QByteArray>::err(QStringLiteral("The report cannot be written into memory"));
    {
        // The inner block destroys the painter first and then the writer, before the buffer they
        // write to is closed and read.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // Size and margins are set before either pass, as both measure against the writer's width
        // and height. The margins leave 178 by 271 mm of the A4 page to print on.
        writer.setPageMargins(QMarginsF(16, 14, 16, 12), QPageLayout::Millimeter);
        writer.setTitle(QStringLiteral("Commissioning report"));
        writer.setCreator(QStringLiteral("Orvato"));
        // Draws nothing and asks the writer for no new page, so the document is still untouched
        // when the painter begins.
        Pages counting(writer, nullptr, report, 0);
        layOut(counting, report);
        QPainter painter;
        // Beginning to paint opens the first page, which is why pages are counted from 1 and
        // newPage is asked for only from the second on.
        if (!painter.begin(&writer)) return Result<QByteArray>::err(QStringLiteral("The report cannot be drawn"));
        Pages drawing(writer, &painter, report, counting.pages());
        layOut(drawing, report);
        // Ending the painter completes the document, so its bytes are whole only after this; a
        // failure is returned as an error instead of a cut-off file.
        if (!painter.end()) return Result<QByteArray>::err(QStringLiteral("The report cannot be drawn"));
    }
    buffer.close();
    // Closing a QBuffer does not discard its bytes, so they can still be read here.
    return Result<QByteArray>::ok(buffer.data());
}

} // namespace orvato
