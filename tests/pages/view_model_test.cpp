/*
 * Checks that updateViewWith runs the given change first, then emits stateChanged once, and that
 * ready() turns true only after the base class's updateView has run, by sampling it at the start
 * of an override.
 */
#include "pages/view_model.h"

#include <gtest/gtest.h>

using namespace orvato;

namespace {

class CountingViewModel : public ViewModel {
public:
    explicit CountingViewModel(ServiceRegistry &registry) : ViewModel(registry, nullptr) {}
    int value = 0;
    // Starts true, so the check at the end also fails if the override never ran.
    bool readyDuringExtension = true;
    void updateView() override {
        readyDuringExtension = ready();
        ViewModel::updateView();
    }
};

TEST(ViewModel, PublishesItselfAndBecomesReadyOnlyAtTheEnd) {
    ServiceRegistry registry;
    CountingViewModel vm(registry);
    EXPECT_FALSE(vm.ready());
    EXPECT_EQ(vm.state(), &vm);

    int publications = 0;
    QObject::connect(&vm, &ViewModel::stateChanged, [&] {
        ++publications;
        EXPECT_EQ(vm.value, 9);
    });
    vm.updateViewWith([&] { vm.value = 9; });
    EXPECT_EQ(publications, 1);
    EXPECT_TRUE(vm.ready());
    EXPECT_FALSE(vm.readyDuringExtension);
}

} // namespace
