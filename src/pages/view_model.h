// Base of the screen holders that publish themselves rather than a state
// record (the view-model views of the settings). A StateHolder like the others:
// services, tasks tied to its life, close(). UI thread.
#pragma once

#include <functional>

#include "pages/state_holder.h"

namespace orvato {

class ViewModel : public orvato::StateHolder {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)
    Q_PROPERTY(orvato::ViewModel *state READ state NOTIFY stateChanged)

public:
    using StateHolder::StateHolder;

    bool ready() const { return _ready; }
    // The replayable stream: listeners read the current value at once and
    // follow stateChanged for every later publication.
    ViewModel *state() { return this; }

    // Subclasses extend it; the base step (ready, publish) must run last.
    virtual void updateView();
    void updateViewWith(const std::function<void()> &action);

private:
    bool _ready = false;
};

} // namespace orvato
