// Base of the screen logic classes that publish themselves rather than an
// immutable state. Lives on the UI thread.
#pragma once

#include <QObject>

#include <functional>

namespace orvato {

class ViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)
    Q_PROPERTY(orvato::ViewModel *state READ state NOTIFY stateChanged)

public:
    explicit ViewModel(QObject *parent = nullptr) : QObject(parent) {}

    bool ready() const { return _ready; }
    // The replayable stream: listeners read the current value at once and
    // follow stateChanged for every later publication.
    ViewModel *state() { return this; }

    // Subclasses extend it; the base step (ready, publish) must run last.
    virtual void updateView();
    void updateViewWith(const std::function<void()> &action);

signals:
    void stateChanged();

private:
    bool _ready = false;
};

} // namespace orvato
