// info, read, write: the board's identity and its registers one long word at a time.
#include "command.h"

#include "boards/board_configuration.h"
#include "boards/register_values.h"
#include "repository/board_info_reader.h"
#include "repository/board_repository.h"
#include "utils/formatter.h"
#include "utils/parsing.h"

namespace orvato::cli {

namespace {

// The words used in the message about a mismatched --as. The last return is reached only by a
// value outside the enum.
QString asName(As as) {
    switch (as) {
    case As::uInt: return QStringLiteral("uint");
    case As::int_: return QStringLiteral("int");
    case As::float_: return QStringLiteral("float");
    case As::binary: return QStringLiteral("binary");
    }
    return QString();
}

// How the register map says a register is to be read. An address the map does not know counts as
// uint, so it can still be read and shown. The default format of read, the --as check of write and
// the line printed after a write all come from here.
As asOfRegister(const BoardConfiguration &config, int address) {
    const auto reg = config.getBoardRegister(address);
    if (reg.isError()) return As::uInt;
    switch (reg.value().dataType) {
    case BoardRegisterDataType::float_: return As::float_;
    case BoardRegisterDataType::int_: return As::int_;
    case BoardRegisterDataType::binary: return As::binary;
    case BoardRegisterDataType::uInt: break;
    }
    return As::uInt;
}

// The word itself stays as it is; as only picks the reading that is printed. The binary text is
// trimmed so that the line holds just the address, one space and the value.
QString textOf(LongWord w, As as) {
    switch (as) {
    case As::uInt: return QString::number(w.toUInt());
    case As::int_: return QString::number(w.toInt());
    case As::float_: return shortestDoubleText(w.toDouble());
    case As::binary: return toBinaryString(w.toUInt()).trimmed();
    }
    return QString();
}

// The list is tested for being empty before first() is called on it. Whether the register map
// knows the address is not asked here.
std::optional<QString> addressMissing(const Options &o, const QString &command) {
    if (o.positional.isEmpty() || !tryParseInt(o.positional.first())) return command + QStringLiteral(" needs a register address");
    return std::nullopt;
}

// Only the presence of a value is checked; whether the register can take it needs the register
// map, and so waits for checkWriteValue.
std::optional<QString> valueMissing(const Options &o) {
    if (o.positional.size() < 2) return QStringLiteral("write needs a value");
    return std::nullopt;
}

// Only called once the check has accepted the address.
int addressOf(const Options &o) { return int(*tryParseInt(o.positional.first())); }

// Both reads finish before either result is looked at, and nothing is printed unless both
// succeeded, so the output is not left with a type and no serial number. If both fail, the type's
// error is the one shown.
QCoro::Task<int> showInfo(Context &c) {
    auto &reader = c.registry->get<BoardInfoReader>();
    auto typeRead = reader.getType();
    const auto type = co_await std::move(typeRead);
    auto serialRead = reader.getSerialNumber();
    const auto serial = co_await std::move(serialRead);
    if (type.isError()) co_return failure(type.error());
    if (serial.isError()) co_return failure(serial.error());
    out(QStringLiteral("type ") + boardName(type.value()));
    out(QStringLiteral("serial ") + QString::number(serial.value()));
    co_return 0;
}

// A long word takes two register addresses. With address 100 and a count of 3, six registers are
// asked for and the lines printed are for 100, 102 and 104.
QCoro::Task<int> readRegisters(Context &c) {
    const Options &o = c.options;
    auto &repository = c.registry->get<BoardRepository>();
    const auto &config = c.registry->get<BoardConfiguration>();
    const int a = addressOf(o);
    if (o.count == 1) {
        auto reading = repository.readLongWord(a);
        const auto word = co_await std::move(reading);
        if (word.isError()) co_return failure(word.error().message());
        // An --as that was given wins; otherwise the register's own type decides.
        out(QString::number(a) + QLatin1Char(' ') + textOf(word.value(), o.as.value_or(asOfRegister(config, a))));
        co_return 0;
    }
    auto reading = repository.readMultipleLongWords(a, 2 * o.count);
    const auto words = co_await std::move(reading);
    if (words.isError()) co_return failure(words.error().message());
    // The loop runs over the words that came back, and without --as each one is shown by the type
    // of its own address.
    for (qsizetype i = 0; i < words.value().size(); ++i)
        out(QString::number(a + 2 * i) + QLatin1Char(' ') + textOf(words.value()[i], o.as.value_or(asOfRegister(config, int(a + 2 * i)))));
    co_return 0;
}

// A value the register cannot take is refused before the board is touched,
// by the same rules as the register editor's.
std::optional<int> checkWriteValue(Context &c) {
    const Options &o = c.options;
    const auto &config = c.registry->get<BoardConfiguration>();
    const int a = addressOf(o);
    // For write, --as converts nothing: it only states what the caller expects, and a mismatch
    // such as float for an int register ends with status 2.
    if (o.as && *o.as != asOfRegister(config, a))
        return usage(QStringLiteral("--as %1 does not match register %2, which holds %3 values").arg(asName(*o.as)).arg(a).arg(asName(asOfRegister(config, a))));
    const auto value = registerWriteValue(config, a, o.positional[1]);
    if (value.isError()) return usage(QStringLiteral("cannot write \"%1\" to register %2: %3").arg(o.positional[1]).arg(a).arg(value.error()));
    // Kept for writeRegister, which sends this number and does not parse the text again.
    c.writeValue = value.value();
    return std::nullopt;
}

QCoro::Task<int> writeRegister(Context &c) {
    const int a = addressOf(c.options);
    auto &repository = c.registry->get<BoardRepository>();
    // Without a board checked at connect nothing is sent. The repository words the refusal, and
    // must return one when given no board, since the result is used untested.
    if (!c.board) co_return failure(repository.refusal(std::nullopt, true)->message());
    // The checked board goes along with the value, tying the write to that board.
    auto writing = repository.writeLongWord(a, LongWord::fromUInt(c.writeValue), *c.board);
    const auto written = co_await std::move(writing);
    if (written.isError()) co_return failure(written.error().message());
    // This shows the value that was sent, in the register's type; it is not read back from the
    // board.
    out(QString::number(a) + QLatin1Char(' ') + textOf(LongWord::fromUInt(c.writeValue), asOfRegister(c.registry->get<BoardConfiguration>(), a)));
    co_return 0;
}

// The checks in a firstError list have all been called before it picks one, so each must cope with
// missing arguments by itself. A bare "write" fails both the address and the value check, and the
// address is reported because it stands first.
constexpr Command kCommands[] = {
    {.name = "info", .check = noCsvNorDryRun, .needs = Needs::link, .run = showInfo},
    {.name = "read",
     .check = [](const Options &o) { return firstError({addressMissing(o, QStringLiteral("read")), csvMisplaced(o), dryRunMisplaced(o)}); },
     .needs = Needs::link,
     .run = readRegisters},
    {.name = "write",
     .check = [](const Options &o) { return firstError({addressMissing(o, QStringLiteral("write")), valueMissing(o), csvMisplaced(o), dryRunMisplaced(o)}); },
     .needs = Needs::link,
     .prepare = checkWriteValue,
     .run = writeRegister},
};

} // namespace

std::span<const Command> registerCommands() { return kCommands; }

} // namespace orvato::cli
