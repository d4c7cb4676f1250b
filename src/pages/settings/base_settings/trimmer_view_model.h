// The value a trimmer shows: set from the view's state when the trimmer is
// built, then following the slider. One per trimmer; UI thread.
#pragma once

#include <QtQml/qqmlregistration.h>

#include "pages/view_model.h"

namespace orvato {

class TrimmerViewModel : public orvato::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY stateChanged)
public:
    using ViewModel::ViewModel;

    double value() const { return _value; }
    void setValue(double value) { show(value); }
    // Shows a value the slider reached.
    Q_INVOKABLE void show(double value) {
        updateViewWith([&] { _value = value; });
    }

private:
    double _value = 0;
};

} // namespace orvato
