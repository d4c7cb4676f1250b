/*
 * Checks how the bits of a configuration word are read, toggled and saved over the fake board
 * source. A view model reads its word when it is built, and setValue changes bits locally. onSave
 * then reads the word again, applies the toggled bits to it, writes it whole and reads it back.
 * The tests steer this through the source, which holds the words, records reads and writes, and
 * can delay or refuse them. Failures that outlast a dialog are watched through ErrorReports and
 * Qt's message handler, both shared by the whole process.
 */
#include "pages/advanced/config_dialog_view_model.h"

#include "pages/error_reports.h"

#include "support/engine_fixture.h"

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

// n must be 0 to 31. The unsigned literal matters for the top bit: 1u << 31 is 0x80000000, which a
// signed int cannot hold.
constexpr quint32 bit(int n) { return 1u << n; }

// Collects the warnings the save sequence logs.
class WarningLog {
public:
    // Keeps the handler that was active so the destructor can put it back. Until then messages end
    // here and are not passed on to it.
    WarningLog() { _previous = qInstallMessageHandler(&WarningLog::handle); }
    ~WarningLog() {
        qInstallMessageHandler(_previous);
        lines.clear();
    }
    // Static because Qt takes a plain function pointer as handler, which cannot carry an object.
    // All instances would share this list, so only one should exist at a time.
    static inline QStringList lines;

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtWarningMsg) lines << text;
    }
    QtMessageHandler _previous;
};

// The test flag lists: word 1 at 14 describes bits 1 ("Voltage trimmer
// connected") and 3 ("Stability trimmer connected"); word 2 at 16 bit 11
// ("High sensing scale"). Every other bit is undescribed.
class ConfigDialog : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The reporter is a shared instance, so the connection is tied to reportsContext: it ends
        // with the fixture, and the lambda is not called with a dead this.
        QObject::connect(&ErrorReports::instance(), &ErrorReports::reported, &reportsContext, [this](const QString &m) { reports << m; });
    }
    void TearDown() override {
        clock->advance(10s); // shown outcomes end
        settle();
    }
    // A view model as its dialog makes it, once its first read has ended.
    std::unique_ptr<ConfigDialogViewModel> open(int number, QObject *host = nullptr) {
        // With a host, the view model has a parent as well as this pointer. Callers that pass one
        // release() the result, so that the host alone deletes it.
        auto vm = std::make_unique<ConfigDialogViewModel>(*registry, number, host);
        EXPECT_TRUE(waitUntil([&] { return !vm->isLoading(); }));
        return vm;
    }
    static int addressOf(int number) { return number == 1 ? 14 : 16; }

    QObject reportsContext;
    QStringList reports;
};

TEST_F(ConfigDialog, EachDescribedBitIsABoxInTheFlagListsOrder) {
    // Bit 0 is set but not described, so it must not appear as a row. Rows hold the bit index, the
    // label and whether it is ticked.
    source->values[14] = bit(3) | bit(0);
    source->values[16] = bit(11);
    auto word1 = open(1);
    EXPECT_EQ(word1->list()->rows(), (QList<QVariantList>{{1, QStringLiteral("Voltage trimmer connected"), false},
                                                         {3, QStringLiteral("Stability trimmer connected"), true}}));
    auto word2 = open(2);
    EXPECT_EQ(word2->list()->rows(), (QList<QVariantList>{{11, QStringLiteral("High sensing scale"), true}}));
    EXPECT_TRUE(word1->loadError().isEmpty());
}

TEST_F(ConfigDialog, SavingWritesTheWordAsReadWithOnlyTheToggledBitChanged) {
    struct Case {
        const char *name;
        int number;
        quint32 before;
        int bitIndex;
        bool set;
    };
    // The words are mixed patterns with undescribed bits set, so losing one shows. For example
    // 0xA5A5F0F2 with bit 3 ticked becomes 0xA5A5F0FA, and 0x7FFFFFFF with bit 11 cleared becomes
    // 0x7FFFF7FF.
    for (const Case &c : {Case{"word 1, tick", 1, 0xA5A5F0F2u, 3, true}, Case{"word 1, clear", 1, 0xFFFFFFFFu, 1, false},
                          Case{"word 2, tick", 2, 0x80000001u, 11, true}, Case{"word 2, clear", 2, 0x7FFFFFFFu, 11, false}}) {
        SCOPED_TRACE(c.name);
        const int address = addressOf(c.number);
        source->values[address] = c.before;
        source->writes.clear();
        auto vm = open(c.number);
        // Taken after open(), so the first read of the dialog is not counted among those of the
        // save.
        const int readsBefore = source->readsAt(address);
        vm->setValue(c.bitIndex, c.set);
        vm->onSave();
        EXPECT_FALSE(vm->unsaved()) << "handed to the save: the dialog closes without asking";
        ASSERT_TRUE(waitUntil([&] { return vm->saveButtonState() == SaveButtonState::DONE; }));
        const quint32 after = c.set ? c.before | bit(c.bitIndex) : c.before & ~bit(c.bitIndex);
        // Guards the table itself: if a case did not change the word, the check of the write would
        // say nothing about the toggle.
        ASSERT_NE(after, c.before);
        EXPECT_EQ(source->writes, (QList<std::pair<int, quint32>>{{address, after}}));
        // Read when the write's turn comes, and again right after the write.
        EXPECT_EQ(source->readsAt(address), readsBefore + 2);
        // DONE can be reached while the read after the write is still running; the value is
        // compared once that has ended.
        ASSERT_TRUE(waitUntil([&] { return !vm->isLoading(); }));
        EXPECT_EQ(vm->value()->toUInt(), after);
        clock->advance(4s);
        EXPECT_EQ(vm->saveButtonState(), SaveButtonState::READY);
    }
}

TEST_F(ConfigDialog, ASaveChangesOnlyItsOwnBitsOfTheWordTheBoardHoldsThen) {
    const int address = addressOf(1);
    source->values[address] = 0x0000000Fu;
    auto vm = open(1);
    // Bits 31 and 0 have no box in the list, yet setValue takes them: it works on the word, not on
    // the rows.
    vm->setValue(31, true);
    vm->setValue(0, false);
    // Meanwhile another screen changed bit 22 of the same word.
    source->values[address] |= 1u << 22;
    vm->onSave();
    ASSERT_TRUE(waitUntil([&] { return vm->saveButtonState() == SaveButtonState::DONE; }));
    // 0x0000000F with bit 31 set, bit 0 cleared and the other screen's bit 22 (0x00400000) kept.
    // Writing the dialog's own copy would give 0x8000000E and undo that other change.
    EXPECT_EQ(source->values[address], 0x8040000Eu);
}

// Bits toggled away from the word read are unsaved (closing asks first)
// until toggled back or handed to a save; closing writes nothing.
TEST_F(ConfigDialog, TogglingAndClosingWritesNothing) {
    source->values[14] = bit(1);
    {
        auto vm = open(1);
        EXPECT_FALSE(vm->unsaved());
        vm->setValue(1, false);
        EXPECT_TRUE(vm->unsaved());
        vm->setValue(1, true);
        EXPECT_FALSE(vm->unsaved()) << "back to the word as read";
        vm->setValue(1, false);
        vm->setValue(3, true);
        EXPECT_TRUE(vm->unsaved());
        // Row 1 is bit 3 and column 2 its tick, so the list shows a toggle before it is saved.
        EXPECT_EQ(vm->list()->rows()[1][2], QVariant(true));
    }
    // Gives a delayed write time to show up after the view model has gone with unsaved bits.
    clock->advance(10s);
    settle();
    EXPECT_TRUE(source->writes.isEmpty());
    EXPECT_EQ(source->values[14], bit(1));
}

TEST_F(ConfigDialog, AFailedReadShowsWhyAndOffersNoSaveUntilARetryReads) {
    source->values[14] = 0x12345678;
    // Refuses each read until it is set back to null below, so the view model is left without a
    // word to build a write from.
    source->failRead = [](int, int) { return std::optional<OrvatoError>(OrvatoError(QStringLiteral("Error while reading"))); };
    auto vm = open(1);
    EXPECT_EQ(vm->loadError(), QStringLiteral("Error while reading"));
    EXPECT_EQ(vm->list()->count(), 0);
    EXPECT_FALSE(vm->value().has_value());
    vm->setValue(3, true);
    vm->onSave(); // the board would lose every option of the word
    clock->advance(5s);
    EXPECT_TRUE(source->writes.isEmpty());

    source->failRead = nullptr;
    vm->retry();
    ASSERT_TRUE(waitUntil([&] { return !vm->isLoading(); }));
    EXPECT_TRUE(vm->loadError().isEmpty());
    EXPECT_EQ(vm->value()->toUInt(), 0x12345678u);
    EXPECT_EQ(vm->list()->count(), 2);
}

TEST_F(ConfigDialog, ASaveOutlivesItsDialogAndAFailedWriteReachesTheUser) {
    struct Case {
        const char *name;
        bool fails;
    };
    for (const Case &c : {Case{"written", false}, Case{"refused", true}}) {
        SCOPED_TRACE(c.name);
        // Created anew for each case: its destructor clears the lines, so a warning from one case
        // cannot satisfy the next.
        WarningLog log;
        reports.clear();
        source->writes.clear();
        source->values[14] = bit(1);
        source->failWrite = [&](int, quint32) { return c.fails ? std::optional(OrvatoError(QStringLiteral("Illegal data address"))) : std::nullopt; };
        auto dialog = std::make_unique<QObject>();
        // release() leaves the dialog object as the only owner, and QPointer turns null on
        // deletion, which makes the end of the view model visible to the test.
        QPointer<ConfigDialogViewModel> vm = open(1, dialog.get()).release();
        ASSERT_EQ(vm->parent(), dialog.get());
        vm->setValue(3, true);
        // Set after open(), so it stops the read that belongs to the save and not the dialog's
        // first one. The dialog is thus destroyed in the middle of the save.
        source->holdReads = true; // the write's own read is still on the line
        vm->onSave();
        dialog.reset(); // Save closes the dialog at once, and its holder with it
        settle();
        EXPECT_TRUE(vm.isNull());
        source->releaseReads();
        // The source records a refused write as well, so both cases can wait for the list to fill
        // and compare the same word.
        ASSERT_TRUE(waitUntil([&] { return !source->writes.isEmpty(); }));
        EXPECT_EQ(source->writes, (QList<std::pair<int, quint32>>{{14, bit(1) | bit(3)}})) << "the write goes on without its dialog";
        settle();
        if (c.fails) {
            EXPECT_EQ(reports, QStringList{QStringLiteral("Configuration word 1 could not be written to the board: Illegal data address")});
            EXPECT_TRUE(WarningLog::lines.contains(QStringLiteral("[ERROR] Illegal data address"))) << WarningLog::lines.join('\n').toStdString();
        } else {
            EXPECT_TRUE(reports.isEmpty());
        }
    }
}

TEST_F(ConfigDialog, ASaveWhileItsDialogStaysOpenLeavesTheHolderWithTheDialog) {
    source->values[16] = 0;
    // Lives on the stack and deletes the released view model when the test ends.
    QObject dialog;
    ConfigDialogViewModel *vm = open(2, &dialog).release();
    vm->setValue(11, true);
    vm->onSave();
    clock->advance(4s);
    ASSERT_TRUE(waitUntil([&] { return vm->saveButtonState() == SaveButtonState::READY && !vm->isLoading(); }));
    // The save has ended without taking the view model away from its dialog, which still owns and
    // deletes it.
    EXPECT_EQ(vm->parent(), &dialog);
    EXPECT_EQ(vm->list()->rows()[0][2], QVariant(true));
}

} // namespace
