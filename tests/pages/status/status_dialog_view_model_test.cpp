#include "pages/status/status_dialog_view_model.h"

#include "support/engine_fixture.h"


using namespace orvato;
using namespace orvato::testing;

namespace {

// The test status list: "Voltage regulation active" (key 4), then "Excitation output on" (key 1).
class StatusDialog : public EngineFixture {
protected:
    // The dialog's rows once the read has completed (or failed).
    QList<QVariantList> open() {
        StatusDialogViewModel vm(*registry, nullptr);
        // The fake board answers as it is asked; a failed read publishes nothing.
        EXPECT_TRUE(waitUntil([&] { return vm.state().read || source->readsAt(config->statusRegisterAddress()) > 0; }));
        EXPECT_EQ(vm.rows()->count(), vm.status().size());
        return vm.rows()->rows();
    }
};

TEST_F(StatusDialog, EveryKnownFlagIsListedInFileOrderWithItsState) {
    source->values[config->statusRegisterAddress()] = 60; // the simulated board's word: bit 2 set, bit 0 clear
    const auto list = open();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], (QVariantList{QStringLiteral("Voltage regulation active"), true}));
    EXPECT_EQ(list[1], (QVariantList{QStringLiteral("Excitation output on"), false}));
}

TEST_F(StatusDialog, FlagsNeedAllTheirBitsAndKeyZeroIsAlwaysLit) {
    EXPECT_TRUE(StatusDialogViewModel::convertStatus(Status{6, {}}, LongWord::fromUInt(6)).second);
    EXPECT_FALSE(StatusDialogViewModel::convertStatus(Status{6, {}}, LongWord::fromUInt(4)).second);
    EXPECT_TRUE(StatusDialogViewModel::convertStatus(Status{0, {}}, LongWord::fromUInt(0)).second);
}

TEST_F(StatusDialog, AFailedReadShowsNoRows) {
    source->failRead = [](int, int) { return std::optional<OrvatoError>(OrvatoError(QStringLiteral("Error while reading"))); };
    EXPECT_TRUE(open().isEmpty());
}

} // namespace
