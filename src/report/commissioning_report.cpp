/*
 * Gathers what a commissioning report shows into one record: the board's identity, its settings,
 * flag words, alarms, live values, an optional recorded session, load-step results and a register
 * appendix. The coroutine gatherReport runs these sections in a fixed order, one board read after
 * another, and file-local helpers turn the results into groups, rows and texts. Sections enter
 * what they display in a map keyed by register address; the appendix is built last and looks there
 * first, so it words a register as its section did. A failed read becomes an error beside its
 * label, while a lost link ends the report. The other functions summarise a session, name the
 * report file and condense a report for its stored copy.
 */
#include "report/commissioning_report.h"

#include "boards/alarm_configuration.h"
#include "boards/board.h"
#include "boards/board_configuration.h"
#include "boards/number_settings.h"
#include "boards/register_values.h"
#include "boards/status_configuration.h"
#include "boards/switch_settings.h"
#include "repository/alarm_reader.h"
#include "repository/archive_copies.h"
#include "repository/autotuning_manager.h"
#include "repository/board_dump.h"
#include "repository/board_info_reader.h"
#include "repository/board_repository.h"
#include "repository/configuration_manager.h"
#include "repository/number_setting_access.h"
#include "repository/stability_access.h"
#include "repository/vf_slope_access.h"
#include "repository/voltage_manager.h"
#include "utils/clock.h"
#include "utils/formatter.h"
#include "utils/program_version.h"
#include "utils/service_registry.h"
#include "utils/technician.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace orvato {

namespace {

// Doubles as a marker: gatherReport stores it when the board type cannot be read, and
// reportFileName and reportCopyFacts compare with it to leave the field out. Reword it here, not
// at one of those places.
const QString kUnknown = QStringLiteral("unknown");
const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");
QString yesNo(bool on) { return on ? kYes : kNo; }

// The register-map entries of the board's versions, by name, in this order.
const QStringList kVersionRegisters{QStringLiteral("FIRMWARE_VERSION"), QStringLiteral("FIRMWARE_BUILD"), QStringLiteral("HARDWARE_REVISION"),
                                    QStringLiteral("BOOTLOADER_VERSION")};

// The three measurements of the dashboard, in its order.
struct Measurement {
    QString name;
    // The key of a measurement: the live section reads this register, and reportSession looks up
    // the recorded samples under the same address.
    int address;
    QString unit;
};
// Addresses and units are matched by index, so the unit list must hold at least three entries in
// the order of the addresses.
std::array<Measurement, 3> measurements(const BoardConfiguration &config) {
    const std::array<int, 3> addresses = config.sessionLineAddresses();
    const QStringList units = config.sessionLineUnits();
    return {Measurement{QStringLiteral("Voltage"), addresses[0], units[0]}, Measurement{QStringLiteral("Frequency"), addresses[1], units[1]},
            Measurement{QStringLiteral("Excitation"), addresses[2], units[2]}};
}

// The switch settings with what the report calls them: the settings tab's
// title, and for a choice its label and what stands there while the hardware decides.
struct SwitchReport {
    // Not owned: points at the shared setting object its accessor function returns by reference.
    const SwitchSetting *setting;
    QString title;
    // Used when the setting has choices; the switch without one leaves this and the next text
    // empty.
    QString choiceLabel;
    QString choiceByHardware;
};

// The order here is the order of the groups in the report. Both settings are decoded from
// configuration word 1, so one read serves the whole list.
QList<SwitchReport> switchReports() {
    return {{&frequencySetting(), QStringLiteral("FREQUENCY"), QStringLiteral("Frequency"), QStringLiteral("Set by the hardware jumpers")},
            {&lamsSetting(), QStringLiteral("LOAD ACCEPTANCE MODULE SYSTEM"), QString(), QString()}};
}

// Settings are told apart by address, not by content, so a copy of a setting would not be
// recognised. Whatever is not one of the first three gets the last title; a further number setting
// needs a branch of its own.
QString numberSettingTitle(const NumberSetting &setting) {
    if (&setting == &voltageSetting()) return QStringLiteral("VOLTAGE");
    if (&setting == &droopSetting()) return QStringLiteral("DROOP / PARALLEL");
    if (&setting == &overExcitationSetting()) return QStringLiteral("OVER EXCITATION PROTECTION");
    return QStringLiteral("SOFT START");
}

// An empty size is a valid reading, not a failure: it stands for tuning values that fit none of
// the named sizes, and gets a text of its own.
QString alternatorSizeText(std::optional<AlternatorSize> size) {
    if (!size) return QStringLiteral("Custom autotuning setting detected");
    switch (*size) {
    case AlternatorSize::small: return QStringLiteral("Small");
    case AlternatorSize::medium: return QStringLiteral("Medium");
    case AlternatorSize::large: return QStringLiteral("Large");
    }
    // Reached only with a value outside the enumerators above.
    return QString();
}

// Every label of a group that could not be read, each with the reason.
ReportGroup unreadable(const QString &title, const QStringList &labels, const QString &error) {
    // Callers pass the labels in the order of the group they would have built from a good reading,
    // so a section keeps its shape when its read fails: the same rows, with the error in place of
    // the value.
    ReportGroup group{title, {}};
    for (const QString &label : labels) group.entries.append(ReportEntry{label, QString(), error});
    return group;
}

// Reduces the failure record to its text, because PacedReads::read works on results whose error is
// a QString. The registry is held by reference and must outlive the task.
QCoro::Task<Expected<VfSlopeValues, QString>> readVfSlopeValues(ServiceRegistry &registry) {
    auto reading = readVfSlope(registry);
    const auto read = co_await std::move(reading);
    co_return read.mapError([](const VfSlopeReadFailure &f) { return f.error; });
}

// Reads for the report: the dump's pacing, and no retries once the link is gone.
class PacedReads {
public:
    // Keeps references to two services of the registry, so the object must not outlive the
    // registry.
    explicit PacedReads(ServiceRegistry &registry) : _clock(registry.get<Clock>()), _repository(registry.get<BoardRepository>()) {}

    template <typename T>
    QCoro::Task<Expected<T, QString>> read(std::function<QCoro::Task<Expected<T, QString>>()> step) {
        // Takes a function that makes the task rather than the task itself: a coroutine task runs
        // once, so another attempt needs a new one. For the same reason the callers' lambdas
        // capture things that stay valid for the whole read.
        return readPaced<Expected<T, QString>>(_clock, std::move(step), keepTrying());
    }
    QCoro::Task<Expected<quint32, QString>> word(int address) { return queryBoardPaced(_repository, _clock, address, keepTrying()); }
    bool linkUp() const { return _repository.isHardwareConnected(); }

private:
    // The predicate captures the repository's address and not this object, so it stays valid even
    // where it is kept longer than the PacedReads that made it.
    std::function<bool()> keepTrying() const {
        const BoardRepository *repository = &_repository;
        return [repository] { return repository->isHardwareConnected(); };
    }

    Clock &_clock;
    BoardRepository &_repository;
};

// Keeps the order of the description list and includes flags that are off. Bits without a
// description do not appear in the result.
QList<ReportFlag> flagsOf(const QList<RegisterFlag> &described, LongWord word) {
    QList<ReportFlag> flags;
    for (const RegisterFlag &f : described) flags.append(ReportFlag{f.mnemonic, f.description, word.getBit(f.bitIndex)});
    return flags;
}

// After a failed read the value is empty, the flag list is empty and the callback is not run;
// later code tests the value to learn whether the word was read. The last field, the remark,
// starts empty and is filled for the status word once the alarms are known.
ReportFlagWord flagWord(const QString &title, const Expected<quint32, QString> &read, const std::function<QList<ReportFlag>(LongWord)> &flags) {
    if (read.isError()) return ReportFlagWord{title, std::nullopt, read.error(), {}, {}};
    return ReportFlagWord{title, read.value(), QString(), flags(LongWord::fromUInt(read.value())), {}};
}

// A value the report shows in one of its sections, shown the same way in the appendix.
struct ShownValue {
    QString value;
    // Empty where a unit would mislead or add nothing: flag words, bits shown in hexadecimal, and
    // values still on the board's own scale.
    QString unit;
    // Empty when there is nothing to point out about the value.
    QString remark;
};

// "outside 0.0 to 110.0 V", as the setting's screen words it.
QString outsideRemark(const QString &range) { return QStringLiteral("outside ") + range + QStringLiteral(": the board holds a value its screen does not offer"); }

// A word of flags: its hexadecimal form, then the names of the flags set.
QString flagWordText(quint32 word, const QStringList &setNames) {
    // With the names A and B, word 5 becomes "0x00000005: A, B"; without names, word 0 becomes
    // "0x00000000 (no flag set)". The hexadecimal part keeps bits visible that have no name.
    return setNames.isEmpty() ? hexWordText(word) + QStringLiteral(" (no flag set)") : hexWordText(word) + QStringLiteral(": ") + setNames.join(QStringLiteral(", "));
}

// Falls back to the description because the status word's flags are built with an empty name in
// gatherReport.
QStringList setFlagNames(const QList<ReportFlag> &flags) {
    QStringList names;
    for (const ReportFlag &f : flags)
        if (f.on) names << (f.name.isEmpty() ? f.description : f.name);
    return names;
}

// A word the program has no flag names for: the numbers of its set bits.
QString bitsText(quint32 word) {
    // Word 9 has bits 0 and 3 set and gives "0x00000009: bits 0, 3"; word 4 gives "0x00000004: bit
    // 2". The numbers are joined first and passed on as a single name, so the prefix appears once.
    // The unsigned 1u keeps the shift well defined up to bit 31.
    QStringList bits;
    for (int i = 0; i < 32; ++i)
        if (word & (1u << i)) bits << QString::number(i);
    return flagWordText(word, bits.isEmpty() ? QStringList() : QStringList{(bits.size() == 1 ? QStringLiteral("bit ") : QStringLiteral("bits ")) + bits.join(QStringLiteral(", "))});
}

// An appendix row for a register no section of the report shows.
ReportRegister appendixRow(const BoardRegister &reg, quint32 pattern) {
    // Starts with an empty value and the map's unit; the branches below fill in the value and
    // clear the unit where the text is a bit pattern rather than a quantity.
    ReportRegister row{reg.relativeAddress, reg.description, QString(), reg.unit, QString()};
    if (reg.dataType == BoardRegisterDataType::binary) {
        row.value = bitsText(pattern);
        row.unit.clear();
    } else {
        row.value = registerValueText(reg.dataType, pattern);
        if (reg.dataType == BoardRegisterDataType::float_) {
            // The same plausibility rule the STABILITY section applies, so a float pattern is
            // judged alike in both places.
            row.remark = implausibleFloatRemark(LongWord::fromUInt(pattern).toDouble());
            // Its digits would mean nothing: the bits as they are.
            if (!row.remark.isEmpty()) {
                row.value = hexWordText(pattern);
                row.unit.clear();
            }
        }
    }
    // A float already found implausible keeps that remark; a range remark would replace it with
    // one about a number that is not shown.
    if (row.remark.isEmpty())
        if (rangeError(reg, pattern)) {
            const QString unit = reg.unit.isEmpty() ? QString() : QLatin1Char(' ') + reg.unit;
            // The wording follows the limits the map gives: with 0, 110 and V it reads "outside 0
            // to 110 V", with a lower limit alone "below 0 V", otherwise "above 110 V". One limit
            // is enough for the last two, since the value can then break the range on that side
            // alone. The limits are text and are trimmed before use.
            row.remark = reg.minValue && reg.maxValue ? QStringLiteral("outside %1 to %2%3").arg(reg.minValue->trimmed(), reg.maxValue->trimmed(), unit)
                         : reg.minValue              ? QStringLiteral("below %1%2").arg(reg.minValue->trimmed(), unit)
                                                     : QStringLiteral("above %1%2").arg(reg.maxValue.value_or(QString()).trimmed(), unit);
        }
    return row;
}

} // namespace

// Returns an empty text for a plausible value, which callers test with isEmpty. The sign does not
// matter, as the magnitude is compared: 0 and -250 pass, 0.0000005 and 20000000 do not.
QString implausibleFloatRemark(double value) {
    // Single precision: what the board holds is never below a millionth (but
    // zero) nor beyond ten million; a pattern that reads so is no setting.
    const double size = std::fabs(value);
    // The isfinite test cannot be dropped in favour of the bounds: NaN compares false with both of
    // them and would pass as plausible.
    if (!std::isfinite(value) || (size != 0 && size < 1e-6) || size > 1e7) return QStringLiteral("implausible");
    return QString();
}

// 48879 becomes "0x0000BEEF": eight digits with leading zeros, raised to capitals. Raising the
// whole text also turns the prefix into "0X", which the replacement puts back; X is no hexadecimal
// digit, so nothing else can match.
QString hexWordText(quint32 word) { return QStringLiteral("0x%1").arg(word, 8, 16, QLatin1Char('0')).toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x")); }

// Without a unit there is no trailing space. The live section uses that to get the bare number for
// the appendix, where the unit is a field of its own.
QString measurementText(double value, const QString &unit) {
    const QString number = measurementNumberText(value);
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

// Samples that are not finite are skipped and not counted; when none is left the result is empty
// rather than zeros. For 10, NaN and 14 it gives minimum 10, mean 12 and maximum 14.
std::optional<LineFigures> lineFigures(const QList<Sample> &samples) {
    std::optional<LineFigures> figures;
    double sum = 0;
    qsizetype count = 0;
    for (const Sample &s : samples) {
        if (!std::isfinite(s.value)) continue;
        // The first finite sample seeds both minimum and maximum. Starting from 0 would report a
        // minimum of 0 for a voltage that stayed above 200.
        if (!figures) figures = LineFigures{s.value, 0, s.value};
        figures->min = std::min(figures->min, s.value);
        figures->max = std::max(figures->max, s.value);
        sum += s.value;
        ++count;
    }
    // Figures exist only once a finite sample was counted, so the divisor is at least 1.
    if (figures) figures->mean = sum / double(count);
    return figures;
}

// Copies the session's three dashboard lines into the report, matched by register address. A line
// the session holds no samples for keeps its name and unit, with an empty sample list and no
// figures. report.lines is written by index and must hold as many entries as measurements()
// returns.
ReportSession reportSession(const Session &session, const BoardConfiguration &config) {
    ReportSession report{session.boardName().value_or(QString()), session.timeMillis(), session.durationSecs(), {}};
    const auto lines = measurements(config);
    for (size_t i = 0; i < lines.size(); ++i) {
        const QList<Sample> *samples = session.samplesAt(lines[i].address);
        ReportLine &line = report.lines[i];
        line.name = lines[i].name;
        line.unit = lines[i].unit;
        if (samples) line.samples = *samples;
        line.figures = lineFigures(line.samples);
    }
    return report;
}

// The base name without an extension: serial number 1234 gives "commissioning_report_1234".
QString reportFileName(const CommissioningReport &report) {
    const QString name = QStringLiteral("commissioning_report");
    return report.serialNumber == kUnknown ? name : name + QStringLiteral("_") + report.serialNumber;
}

ReportAuthor ReportAuthor::load() { return ReportAuthor{technicianName()}; }

void ReportAuthor::save() const {
    saveTechnicianName(technician);
    QSettings file(QStringLiteral("Orvato"), QStringLiteral("Orvato"));
    // Removing a key that does not exist does nothing, so this can run on every save.
    file.remove(QStringLiteral("report/notes")); // what earlier versions kept of the last customer's
}

// Facts that are not known are left unset instead of being filled with a placeholder, so a reader
// of the stored copy can tell a missing serial number or board type from a real one.
StoredCopyFacts reportCopyFacts(const CommissioningReport &report) {
    StoredCopyFacts facts;
    facts.kind = StoredCopyKind::report;
    bool known = false;
    // toUInt clears the flag for text that is not a number, such as the unknown marker, and the
    // serial number then stays unset.
    const quint32 serial = report.serialNumber.toUInt(&known);
    if (known) facts.serial = serial;
    if (report.boardType != kUnknown) facts.boardType = report.boardType;
    facts.technician = report.technician;
    facts.programVersion = programVersion();
    facts.time = copyTime(report.createdAt);
    // Leaves the key out when the text is empty. In the stored JSON a missing "error" or "remark"
    // therefore means there was none, and a missing "value" that nothing was shown.
    const auto text = [](QJsonObject &json, const char *key, const QString &value) {
        if (!value.isEmpty()) json.insert(QLatin1String(key), value);
    };
    QJsonArray settings;
    for (const ReportGroup &group : report.settings) {
        QJsonArray entries;
        for (const ReportEntry &e : group.entries) {
            QJsonObject entry{{QStringLiteral("label"), e.label}};
            text(entry, "value", e.value);
            text(entry, "remark", e.remark);
            text(entry, "error", e.error);
            entries.append(entry);
        }
        settings.append(QJsonObject{{QStringLiteral("title"), group.title}, {QStringLiteral("entries"), entries}});
    }
    // An empty array can mean no active alarm or a failed read; the "alarmsActiveError" key added
    // below tells the two apart.
    QJsonArray active;
    for (const Alarm &a : report.alarms.active)
        active.append(QJsonObject{{QStringLiteral("mnemonic"), a.mnemonic}, {QStringLiteral("description"), a.description}});
    // This assignment replaces the whole object, so the error text has to be inserted after it.
    facts.values = QJsonObject{{QStringLiteral("settings"), settings}, {QStringLiteral("alarmsActive"), active}};
    text(facts.values, "alarmsActiveError", report.alarms.activeError);
    facts.dump = report.appendix.dump;
    return facts;
}

// Returns nothing when the session belongs to the connected board, else the message to show. The
// session holds a board name, so the serial number is turned into its name first. A session
// without a name equals no board and is refused as "(unnamed)".
std::optional<QString> otherBoardsSession(const Session &session, quint32 connectedSerial) {
    const QString connected = Session::boardNameOf(connectedSerial);
    if (session.boardName() == connected) return std::nullopt;
    return QStringLiteral("The session was recorded on board %1; the board connected is %2. A report holds only its own board's sessions.")
        .arg(session.boardName().value_or(QStringLiteral("(unnamed)")), connected);
}

QCoro::Task<Result<CommissioningReport>> gatherReport(ServiceRegistry &registry, ReportRequest request, ReportProgress progress) {
    using R = Result<CommissioningReport>;
    // The request and the progress function are parameters by value, so the coroutine keeps its
    // own copies while it is suspended; the registry is a reference and must outlive the task. An
    // error result means that no report could be made. A single value that could not be read is
    // recorded inside a successful report.
    const BoardConfiguration &config = registry.get<BoardConfiguration>();
    BoardRepository &repository = registry.get<BoardRepository>();
    PacedReads paced(registry);
    // The progress function may be empty; steps are then passed over in silence.
    auto say = [&progress](const QString &text) {
        if (progress) progress(text);
    };
    const QString lost = QStringLiteral("The board was lost while the report was read");
    if (!paced.linkUp()) co_return R::err(QStringLiteral("The board is not connected"));
    // Taken once, before the first read. The session check, the serial number and the load-step
    // lookup below use this same number, so they cannot end up describing different boards.
    const auto board = repository.checkedBoard();
    if (!board) co_return R::err(QStringLiteral("The board is not connected"));
    // Refused before anything is read, so a session from another board costs no time on the link.
    if (request.session)
        if (const auto other = otherBoardsSession(*request.session, board->number)) co_return R::err(*other);

    CommissioningReport report;
    report.createdAt = registry.get<Clock>().now().toLocalTime();
    report.technician = request.technician;
    report.notes = request.notes;
    report.link = repository.linkText();

    // What a section shows, by register address: the appendix shows it the same way.
    QHash<int, ShownValue> shown;
    // Gives an empty text for an address the register map does not hold; callers treat that as
    // having no unit.
    const auto unitAt = [&config](int address) {
        const auto reg = config.getBoardRegister(address);
        return reg.isSuccess() ? reg.value().unit : QString();
    };

    // The board, identified once: the serial number is the one the link was
    // checked with, which every page, the file name and the appendix repeat.
    say(QStringLiteral("Reading the board type and serial number"));
    auto &info = registry.get<BoardInfoReader>();
    auto readingType = paced.read<Board>([&info] { return info.getType(); });
    const Expected<Board, QString> type = co_await std::move(readingType);
    // The link is tested after the reads and before their results are trusted. Without this a
    // dropped link would pass for one unreadable value, and the report would go on with errors
    // down to its end.
    if (!paced.linkUp()) co_return R::err(lost);
    // An unreadable type does not end the report: the marker goes into the field, the reason into
    // the entry below, and the alarm section later gives the same reason for its own gap.
    report.boardType = type.isSuccess() ? boardName(type.value()) : kUnknown;
    report.serialNumber = QString::number(board->number);
    report.board.title = QStringLiteral("Board");
    report.board.entries.append(type.isSuccess() ? ReportEntry{QStringLiteral("Type"), report.boardType, {}} : ReportEntry{QStringLiteral("Type"), {}, type.error()});
    report.board.entries.append(ReportEntry{QStringLiteral("Serial number"), report.serialNumber, {}});
    shown.insert(config.serialNumberRegisterAddress(), ShownValue{report.serialNumber, {}, {}});
    for (const QString &name : kVersionRegisters) {
        // A version register the map does not name is passed over without an entry, as opposed to
        // one that exists but fails to read, which is listed with its error.
        const auto found = std::find_if(config.boardRegisters().cbegin(), config.boardRegisters().cend(), [&name](const BoardRegister &r) { return r.name == name; });
        if (found == config.boardRegisters().cend()) continue;
        auto reading = paced.word(found->relativeAddress);
        const Expected<quint32, QString> value = co_await std::move(reading);
        if (!paced.linkUp()) co_return R::err(lost);
        // Nothing is entered in the shown map here, so the appendix formats the value the dump
        // itself reads.
        if (value.isError()) {
            report.board.entries.append(ReportEntry{found->description, {}, value.error()});
            continue;
        }
        const QString text = registerValueText(found->dataType, value.value());
        report.board.entries.append(ReportEntry{found->description, text, {}});
        shown.insert(found->relativeAddress, ShownValue{text, found->unit, {}});
    }

    // The settings, each as its screen shows it.
    // A setting with its screen's scale and range; the unit its screen shows,
    // else the register map's, so that no value of the report goes without one.
    auto numberGroup = [&](const NumberSetting &setting, const Expected<NumberSettingRead, QString> &read) {
        const QString question = QStringLiteral("Disconnect hardware trimmer?");
        // Has to list the same rows in the same order as the successful branch below: the trimmer
        // question when the setting has a trimmer, then the setting.
        QStringList labels;
        if (setting.trimmer) labels << question;
        labels << setting.title;
        if (read.isError()) {
            report.settings.append(unreadable(numberSettingTitle(setting), labels, read.error()));
            return;
        }
        ReportGroup group{numberSettingTitle(setting), {}};
        // A trimmer state that was not read counts as not connected.
        const bool connected = read.value().trimmerConnected.value_or(false);
        if (setting.trimmer) {
            // The question asks about disconnecting, so the answer is the inverse of the state: a
            // connected trimmer gives "No".
            ReportEntry entry{question, yesNo(!connected), {}};
            if (read.value().trimmerMixed)
                entry.remark = QStringLiteral("configuration word 1 holds neither the hardware nor the software pattern of this switch; shown as software, as its screen does");
            group.entries.append(entry);
        }
        // registerAddress points to a member function of BoardConfiguration; calling it on this
        // configuration yields the address for the connected map.
        const int address = (config.*setting.registerAddress)();
        const QString unit = setting.unit.isEmpty() ? unitAt(address) : setting.unit;
        // Formatted without a unit because the appendix keeps the unit apart; the settings entry
        // adds it further down.
        const QString text = settingValueText(read.value().value, QString());
        const NumberRange range = numberSettingRange(registry, setting);
        const QString remark = range.contains(read.value().value) ? QString() : outsideRemark(settingRangeText(range.min, range.max, unit));
        // Entered before the note about the trimmer is added, so the appendix repeats the value,
        // unit and range remark but not that note.
        shown.insert(address, ShownValue{text, unit, remark});
        QString value = unit.isEmpty() ? text : text + QLatin1Char(' ') + unit;
        // The software value is still reported while the hardware trimmer is in charge, and marked
        // so that nobody takes it for the one in effect.
        if (connected) value += QStringLiteral(" (not in use: the hardware trimmer sets it)");
        ReportEntry entry{setting.title, value, {}};
        entry.remark = remark;
        group.entries.append(entry);
        report.settings.append(group);
    };

    say(QStringLiteral("Reading the settings: VOLTAGE"));
    auto readingVoltage = paced.read<NumberSettingRead>([&registry] { return readNumberSetting(registry, voltageSetting()); });
    const auto voltage = co_await std::move(readingVoltage);
    if (!paced.linkUp()) co_return R::err(lost);
    numberGroup(voltageSetting(), voltage);

    say(QStringLiteral("Reading the settings: STABILITY"));
    auto readingStability = paced.read<StabilityRead>([&registry] { return readStabilitySettings(registry); });
    const auto stability = co_await std::move(readingStability);
    if (!paced.linkUp()) co_return R::err(lost);
    {
        const QString title = QStringLiteral("STABILITY");
        const QString inCharge = QStringLiteral("Autotuning in charge");
        const QString question = QStringLiteral("Disconnect hardware trimmer?");
        const QString slider = QStringLiteral("Set STAB");
        const QString values = QStringLiteral("KP, TI, TD");
        if (stability.isError()) {
            // The labels repeat those of the group built below, in the same order.
            report.settings.append(unreadable(title, {inCharge, question, slider, values}, stability.error()));
        } else {
            const StabilityRead &s = stability.value();
            QStringList implausible;
            const std::array<std::tuple<QString, int, double>, 3> terms{
                {{QStringLiteral("KP"), config.kpRegisterAddress(), s.kp}, {QStringLiteral("TI"), config.tiRegisterAddress(), s.ti}, {QStringLiteral("TD"), config.tdRegisterAddress(), s.td}}};
            QStringList texts;
            // Does two things for each term: it enters the term in the shown map and builds a text
            // for the combined row. The texts are needed only if at least one term turns out
            // implausible, which is not known until the loop has ended.
            for (const auto &[name, address, value] : terms) {
                const QString remark = implausibleFloatRemark(value);
                // Converts the decoded number back into a register word, so that an implausible
                // term is printed as bits instead of meaningless digits.
                const QString text = remark.isEmpty() ? OrvatoFormatter::format(value) : hexWordText(LongWord::fromDouble(value).toUInt());
                if (!remark.isEmpty()) implausible << name;
                texts << name + QLatin1Char(' ') + text;
                // An implausible term loses its unit, as bits are no quantity.
                shown.insert(address, ShownValue{text, remark.isEmpty() ? unitAt(address) : QString(), remark});
            }
            // The screen's text when every value is a number; the bits of one that is not.
            ReportEntry valuesEntry{values, implausible.isEmpty() ? stabilityValuesText(StabilityConfig{0, s.kp, s.ti, s.td}) : texts.join(QStringLiteral(", ")), {}};
            // Names the terms affected, since the row holds all three and the others may be sound.
            if (!implausible.isEmpty()) valuesEntry.remark = implausible.join(QStringLiteral(", ")) + QStringLiteral(": implausible, shown as the bits read");
            // The trimmer answer is inverted like the one in numberGroup, the autotuning answer is
            // not. Without a slider step the row says that the values are custom.
            report.settings.append(ReportGroup{title,
                                               {ReportEntry{inCharge, yesNo(s.autotuning), {}}, ReportEntry{question, yesNo(!s.trimmer), {}},
                                                ReportEntry{slider, s.step ? settingValueText(*s.step, QString()) : QStringLiteral("Custom values"), {}}, valuesEntry}});
        }
    }

    // The order of this list is the order in the report. The lambda captures the pointer by value,
    // so a repeated attempt reads the same setting.
    for (const NumberSetting *setting : {&droopSetting(), &overExcitationSetting(), &softStartSetting()}) {
        say(QStringLiteral("Reading the settings: ") + numberSettingTitle(*setting));
        auto reading = paced.read<NumberSettingRead>([&registry, setting] { return readNumberSetting(registry, *setting); });
        const auto read = co_await std::move(reading);
        if (!paced.linkUp()) co_return R::err(lost);
        numberGroup(*setting, read);
    }

    // Configuration word 1 holds the frequency's and LAMS' switches and is listed flag by flag below.
    say(QStringLiteral("Reading the settings: FREQUENCY"));
    auto &configuration = registry.get<ConfigurationManager>();
    // Read once and used twice: for the switch settings just below and for the flag list of
    // configuration word 1.
    auto readingWord1 = paced.read<Config1Data>([&configuration] { return configuration.readConfig1(); });
    const Expected<Config1Data, QString> word1 = co_await std::move(readingWord1);
    if (!paced.linkUp()) co_return R::err(lost);
    for (const SwitchReport &s : switchReports()) {
        QStringList labels{s.setting->question};
        if (!s.setting->choices.isEmpty()) labels << s.choiceLabel;
        // Both switches come from this word, so its failure marks both groups as unreadable.
        if (word1.isError()) {
            report.settings.append(unreadable(s.title, labels, word1.error()));
            continue;
        }
        const bool on = s.setting->isOn(word1.value());
        ReportGroup group{s.title, {ReportEntry{s.setting->question, yesNo(on), {}}}};
        if (!s.setting->choices.isEmpty()) {
            // A setting without a choice function is shown with its first choice. An index beyond
            // the list gives an empty text, because value() returns a default instead of failing.
            const int choice = s.setting->choiceOf ? s.setting->choiceOf(word1.value()) : 0;
            // The choice in the word counts only while the switch is on; otherwise the text about
            // the hardware takes its place.
            group.entries.append(ReportEntry{s.choiceLabel, on ? s.setting->choices.value(choice) : s.choiceByHardware, {}});
        }
        report.settings.append(group);
    }

    say(QStringLiteral("Reading the settings: V/F Slope"));
    auto readingVf = paced.read<VfSlopeValues>([&registry] { return readVfSlopeValues(registry); });
    const auto vf = co_await std::move(readingVf);
    if (!paced.linkUp()) co_return R::err(lost);
    {
        const QString title = QStringLiteral("V/F Slope");
        const QString threshold = QStringLiteral("UFLO Percentage");
        const QString slope = QStringLiteral("VF Slope");
        if (vf.isError()) {
            report.settings.append(unreadable(title, {threshold, slope}, vf.error()));
        } else {
            // The register holds a threshold, while the screen shows the knee's position in
            // percent, so the value is converted before it is formatted.
            const QString thresholdText = twoDecimalsText(ufloPositionFromThreshold(vf.value().threshold));
            const QString slopeText = twoDecimalsText(vf.value().slope);
            // The number differs from what the register itself holds, so the appendix names the
            // scale in the text and gives no unit from the map.
            shown.insert(config.underFrequencyThresholdRegisterAddress(), ShownValue{thresholdText + QStringLiteral(" (UFLO Percentage)"), QString(), {}});
            shown.insert(config.normalVFSlopeRegisterAddress(), ShownValue{slopeText, unitAt(config.normalVFSlopeRegisterAddress()), {}});
            report.settings.append(ReportGroup{title, {ReportEntry{threshold, thresholdText, {}}, ReportEntry{slope, slopeText, {}}}});
        }
    }

    say(QStringLiteral("Reading the settings: AUTOTUNING"));
    auto &autotuning = registry.get<AutotuningManager>();
    auto readingAutotuning = paced.read<AutotuningRead>([&autotuning] { return readAutotuningSettings(autotuning); });
    const auto tuning = co_await std::move(readingAutotuning);
    if (!paced.linkUp()) co_return R::err(lost);
    {
        const QString title = QStringLiteral("AUTOTUNING");
        const QString hardware = QStringLiteral("Disconnect hardware autotuning?");
        const QString software = QStringLiteral("Enable software autotuning?");
        const QString size = QStringLiteral("Current setting");
        // The two questions run in opposite directions: "Disconnect hardware" is answered with the
        // inverse of its state, "Enable software" with the state as it is.
        report.settings.append(tuning.isError() ? unreadable(title, {hardware, software, size}, tuning.error())
                                                : ReportGroup{title,
                                                              {ReportEntry{hardware, yesNo(!tuning.value().state.hwEnabled), {}},
                                                               ReportEntry{software, yesNo(tuning.value().state.swEnabled), {}},
                                                               ReportEntry{size, alternatorSizeText(tuning.value().size), {}}}});
    }

    // The words flag by flag.
    say(QStringLiteral("Reading the configuration words and the status word"));
    // Needed beyond the flag list: the live section takes the sensing gain and winding from this
    // reading to convert the voltage.
    auto readingWord2 = paced.read<Config2Data>([&configuration] { return configuration.readConfig2(); });
    const Expected<Config2Data, QString> word2 = co_await std::move(readingWord2);
    auto readingStatus = paced.read<LongWord>([&info] { return info.getStatusWord(); });
    const Expected<LongWord, QString> status = co_await std::move(readingStatus);
    if (!paced.linkUp()) co_return R::err(lost);
    // The three words must be appended in this order. The address array below pairs with them by
    // index, and the alarm section finds the status word at index 2. map() passes a read error
    // through unchanged, so flagWord receives it.
    report.words.append(flagWord(QStringLiteral("Configuration word 1"), word1.map([](const Config1Data &w) { return w.word().toUInt(); }),
                                 [&config](LongWord w) { return flagsOf(config.advancedConfig1Params(), w); }));
    report.words.append(flagWord(QStringLiteral("Configuration word 2"), word2.map([](const Config2Data &w) { return w.word().toUInt(); }),
                                 [&config](LongWord w) { return flagsOf(config.advancedConfig2Params(), w); }));
    // Kept for the rest of the function: the alarm section searches the same list for the alarm
    // flag.
    const QList<Status> statusFlags = registry.get<StatusConfiguration>().supportedStatusList();
    report.words.append(flagWord(QStringLiteral("Status word"), status.map([](const LongWord &w) { return w.toUInt(); }), [&statusFlags](LongWord w) {
        QList<ReportFlag> flags;
        // Status flags are tested by mask where the configuration flags are tested by bit number.
        // They get no name here, which makes setFlagNames use the description.
        for (const Status &s : statusFlags) flags.append(ReportFlag{QString(), s.description, w.checkMask(s.key)});
        return flags;
    }));
    // In the order of report.words. A word that failed to read is not entered, so the appendix
    // shows what the dump reads for it.
    const std::array<int, 3> wordAddresses{config.configuration1RegisterAddress(), config.configuration2RegisterAddress(), config.statusRegisterAddress()};
    for (size_t i = 0; i < wordAddresses.size(); ++i)
        if (const ReportFlagWord &w = report.words[qsizetype(i)]; w.value) shown.insert(wordAddresses[i], ShownValue{flagWordText(*w.value, setFlagNames(w.flags)), {}, {}});

    // The alarms name what the board type supports.
    say(QStringLiteral("Reading the alarms"));
    auto &alarmConfiguration = registry.get<AlarmConfiguration>();
    // The type has to be set on the shared alarm configuration before the supported alarms are
    // asked for. When the type is unknown the list is not requested at all, and the reason travels
    // on as the error.
    const Result<Unit> typeKnown = type.isSuccess() ? alarmConfiguration.setBoardType(type.value())
                                                    : Result<Unit>::err(QStringLiteral("the board type could not be read: ") + type.error());
    const Result<QList<Alarm>> supported = typeKnown.is_ok() ? alarmConfiguration.supportedAlarms() : Result<QList<Alarm>>::err(typeKnown.error());
    if (supported.is_err()) {
        // Without the list of supported alarms no alarm data is read; one reason stands for all
        // three parts.
        report.alarms.activeError = report.alarms.statisticsError = report.alarms.logsError = supported.error();
    } else {
        auto readingActive = paced.word(config.alarmsRegisterAddress());
        const Expected<quint32, QString> active = co_await std::move(readingActive);
        if (active.isError()) {
            report.alarms.activeError = active.error();
        } else {
            report.alarms.active = AlarmReader::alarmsInWord(supported.value(), LongWord::fromUInt(active.value()));
            QStringList codes;
            for (const Alarm &a : report.alarms.active) codes << a.mnemonic;
            // Here the alarms appear by mnemonic, after the hexadecimal word.
            shown.insert(config.alarmsRegisterAddress(), ShownValue{flagWordText(active.value(), codes), {}, {}});
            // The status word's own alarm flag and the alarm word: what each says, when they differ.
            const auto present = std::find_if(statusFlags.cbegin(), statusFlags.cend(), [](const Status &s) { return s.mnemonic == QStringLiteral("ALM"); });
            ReportFlagWord &statusWord = report.words[2];
            if (present != statusFlags.cend() && statusWord.value) {
                const bool flagged = LongWord::fromUInt(*statusWord.value).checkMask(present->key);
                // Compares the status flag with whether any supported alarm is active. If they
                // agree there is no remark; a flag that is set with no active alarm gives the
                // first text, a clear flag with two active alarms the second, with their number
                // and codes. The words are read one after the other, so an alarm that starts in
                // between also shows up as a difference.
                if (flagged != !report.alarms.active.isEmpty())
                    statusWord.remark = flagged ? QStringLiteral("The status word says \"%1\", but the alarm word holds no active alarm.").arg(present->description)
                                                : QStringLiteral("The status word does not say \"%1\", but the alarm word holds %2 active alarm(s): %3.")
                                                      .arg(present->description)
                                                      .arg(codes.size())
                                                      .arg(codes.join(QStringLiteral(", ")));
            }
        }
        auto &reader = registry.get<AlarmReader>();
        auto readingStats = paced.read<QList<AlarmStatistics>>([&reader] { return reader.getStats(); });
        const auto stats = co_await std::move(readingStats);
        // Statistics and logs fail independently of each other and of the active alarms, each with
        // its own error field.
        if (stats.isError()) report.alarms.statisticsError = stats.error();
        else report.alarms.statistics = stats.value();
        auto readingLogs = paced.read<QList<AlarmStateLog>>([&reader] { return reader.getLogs(); });
        const auto logs = co_await std::move(readingLogs);
        // mid() takes the entries from the head of the list, and a list shorter than the limit is
        // kept whole.
        if (logs.isError()) report.alarms.logsError = logs.error();
        else report.alarms.latestLogs = logs.value().mid(0, reportLogEntries);
        // One test covers the three alarm reads above: if the link went meanwhile, the errors they
        // recorded are dropped along with the report.
        if (!paced.linkUp()) co_return R::err(lost);
    }

    // The live values, the voltage in volts as the recorder stores it.
    say(QStringLiteral("Reading the live values"));
    report.live.title = QStringLiteral("Live values");
    const auto &voltageManager = registry.get<VoltageManager>();
    for (const Measurement &m : measurements(config)) {
        auto reading = paced.word(m.address);
        const Expected<quint32, QString> raw = co_await std::move(reading);
        if (!paced.linkUp()) co_return R::err(lost);
        // A failed measurement gets an entry with its error, and the loop goes on with the next
        // one.
        if (raw.isError()) {
            report.live.entries.append(ReportEntry{m.name, {}, raw.error()});
            continue;
        }
        double value = LongWord::fromUInt(raw.value()).toDouble();
        // Converted with the word 2 this report read from this board, never with bits known from before.
        if (m.address == config.voltageAverageRegisterAddress()) {
            // Gain and winding come from word 2; without them the raw number cannot be turned into
            // volts. The section then shows an explanation instead of a number, and the appendix
            // gets the raw number with a remark and no unit.
            if (word2.isError()) {
                shown.insert(m.address, ShownValue{registerValueText(BoardRegisterDataType::float_, raw.value()), {},
                                                   QStringLiteral("on the board's own scale, not in volts: configuration word 2 could not be read")});
                report.live.entries.append(ReportEntry{m.name, {}, QStringLiteral("Not converted: configuration word 2 could not be read (%1)").arg(word2.error())});
                continue;
            }
            // Correction runs before the value is formatted, so the live entry and the appendix
            // show the same volts.
            value = VoltageManager::readCorrection(value, word2.value().getSensingGain(), word2.value().getSensingWinding(), voltageManager.conversionRate());
        }
        report.live.entries.append(ReportEntry{m.name, measurementText(value, m.unit), {}});
        // The same number as in the entry above, with its unit passed separately.
        shown.insert(m.address, ShownValue{measurementText(value, QString()), m.unit, {}});
    }

    // The check at the start has already established that the session belongs to this board.
    if (request.session) report.session = reportSession(*request.session, config);
    // The test of the board checked on this link, and of no other.
    if (registry.contains<LoadStepResults>()) report.loadStep = registry.get<LoadStepResults>().latestOf(board->number);

    // The appendix: the dump's registers, read as the dump reads them.
    DumpLog log;
    // Passes the dump's messages on as progress. The log is the context object of the connection
    // and is declared after say, so it is destroyed first and the captured reference cannot be
    // used too late.
    QObject::connect(&log, &DumpLog::message, &log, [&say](const QString &text) { say(text); });
    auto dumping = readDumpRegisters(registry, log, [&paced] { return paced.linkUp(); });
    const Result<QList<DumpedRegister>> dumped = co_await std::move(dumping);
    if (!paced.linkUp()) co_return R::err(lost);
    // A failed dump costs the appendix alone: its error is recorded and the sections gathered so
    // far are still returned.
    if (dumped.is_err()) {
        report.appendix.error = dumped.error();
    } else {
        // Built from the registers as dumped, not from the texts in the shown map, so it holds the
        // dump's own readings.
        report.appendix.dump = dumpFileText(registry.get<Clock>(), dumped.value());
        for (const DumpedRegister &r : dumped.value()) {
            // A voltage no section could convert is never printed as volts.
            if (r.reg.relativeAddress == config.trimmerVOLTRegisterAddress() && !shown.contains(r.reg.relativeAddress))
                shown.insert(r.reg.relativeAddress, ShownValue{registerValueText(r.reg.dataType, r.value), {}, QStringLiteral("on the board's own scale, not in volts: the voltage setting could not be read")});
            // Looked up after the insertion above, which may just have added this address. For a
            // register a section has shown, the appendix repeats that earlier value and not the
            // dump's newer reading, so a live value that has changed since does not contradict its
            // section.
            const auto seen = shown.constFind(r.reg.relativeAddress);
            report.appendix.registers.append(seen == shown.cend()
                                                 ? appendixRow(r.reg, r.value)
                                                 : ReportRegister{r.reg.relativeAddress, r.reg.description, seen->value, seen->unit, seen->remark});
        }
    }
    co_return R::ok(report);
}

} // namespace orvato
