// What the chart and its control tiles need from a page: the session shown,
// which lines are on, and a redraw signal. The dashboard and the archive detail
// page each implement it. UI thread.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "model/session.h"
#include "pages/state_holder.h"

namespace orvato {

// Three sample lists: voltage, frequency, excitation. Empty on the dashboard,
// whose state events only mean "redraw".
struct SessionViewState {
    QList<Sample> voltSamples;
    QList<Sample> hertzSamples;
    QList<Sample> excitationSamples;
};

class IChartControlsViewModel : public orvato::StateHolder {
    Q_OBJECT
    QML_NAMED_ELEMENT(ChartControlsViewModel)
    QML_UNCREATABLE("implemented by the pages")
    // Every emission of stateChanged asks the chart and tiles to redraw.
    Q_PROPERTY(bool voltActive READ voltActive NOTIFY stateChanged)
    Q_PROPERTY(bool hertzActive READ hertzActive NOTIFY stateChanged)
    Q_PROPERTY(bool excitationActive READ excitationActive NOTIFY stateChanged)
public:
    using StateHolder::StateHolder;

    virtual const SessionViewState &viewState() const = 0;
    virtual std::shared_ptr<Session> session() const = 0;
    virtual qint64 sessionTimeMilliseconds() const = 0;

    enum Line { volt = 0, hertz = 1, excitation = 2 };
    // False while the chart shows its placeholder points instead (no session recorded).
    virtual bool hasLines() const = 0;
    // The samples of one line as they are now, or null when it has none. Looked up
    // again for every use: the session's lists move when a new list is added.
    virtual const QList<Sample> *lineSamples(Line line) const = 0;

    bool voltActive() const { return _voltActive; }
    bool hertzActive() const { return _hertzActive; }
    bool excitationActive() const { return _excitationActive; }

    // A line may be switched off only while another one is on, and on only when it can be drawn.
    Q_INVOKABLE void toggleVolt() { toggle(volt, _voltActive, _hertzActive, _excitationActive); }
    Q_INVOKABLE void toggleHertz() { toggle(hertz, _hertzActive, _voltActive, _excitationActive); }
    Q_INVOKABLE void toggleExcitation() { toggle(excitation, _excitationActive, _voltActive, _hertzActive); }
    // False for a line the page has no samples for (a stored session without that list).
    virtual bool canShow(Line) const { return true; }

    virtual void refreshView() { emit stateChanged(); }

protected:
    void setLines(bool volt, bool hertz, bool excitation) {
        _voltActive = volt;
        _hertzActive = hertz;
        _excitationActive = excitation;
    }

private:
    void toggle(Line line, bool &flag, bool otherA, bool otherB) {
        if (flag && !otherA && !otherB) return;
        if (!flag && !canShow(line)) return;
        flag = !flag;
        refreshView();
    }

    bool _voltActive = true;
    bool _hertzActive = true;
    bool _excitationActive = true;
};

} // namespace orvato
