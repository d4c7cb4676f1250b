/*
 * Sets ready before stateChanged goes out, so listeners already see it; updateViewWith() runs its
 * action before both.
 */
#include "pages/view_model.h"

namespace orvato {

void ViewModel::updateView() {
    _ready = true;
    emit stateChanged();
}

void ViewModel::updateViewWith(const std::function<void()> &action) {
    action();
    updateView();
}

} // namespace orvato
