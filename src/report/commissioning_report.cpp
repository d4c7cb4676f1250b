#include "report/commissioning_report.h"

#include "boards/alarm_configuration.h"
#include "boards/board.h"
#include "boards/board_configuration.h"
#include "boards/number_settings.h"
#include "boards/register_values.h"
#include "boards/status_configuration.h"
#include "boards/switch_settings.h"
#include "repository/alarm_reader.h"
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
#include "utils/service_registry.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

namespace orvato {

namespace {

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
    int address;
    QString unit;
};
std::array<Measurement, 3> measurements(const BoardConfiguration &config) {
    const std::array<int, 3> addresses = config.sessionLineAddresses();
    const QStringList units = config.sessionLineUnits();
    return {Measurement{QStringLiteral("Voltage"), addresses[0], units[0]}, Measurement{QStringLiteral("Frequency"), addresses[1], units[1]},
            Measurement{QStringLiteral("Excitation"), addresses[2], units[2]}};
}

// The switch settings with what the report calls them: the settings tab's
// title, and for a choice its label and what stands there while the hardware decides.
struct SwitchReport {
    const SwitchSetting *setting;
    QString title;
    QString choiceLabel;
    QString choiceByHardware;
};

QList<SwitchReport> switchReports() {
    return {{&frequencySetting(), QStringLiteral("FREQUENCY"), QStringLiteral("Frequency"), QStringLiteral("Set by the hardware jumpers")},
            {&lamsSetting(), QStringLiteral("LOAD ACCEPTANCE MODULE SYSTEM"), QString(), QString()}};
}

QString numberSettingTitle(const NumberSetting &setting) {
    if (&setting == &voltageSetting()) return QStringLiteral("VOLTAGE");
    if (&setting == &droopSetting()) return QStringLiteral("DROOP / PARALLEL");
    if (&setting == &overExcitationSetting()) return QStringLiteral("OVER EXCITATION PROTECTION");
    return QStringLiteral("SOFT START");
}

QString alternatorSizeText(std::optional<AlternatorSize> size) {
    if (!size) return QStringLiteral("Custom autotuning setting detected");
    switch (*size) {
    case AlternatorSize::small: return QStringLiteral("Small");
    case AlternatorSize::medium: return QStringLiteral("Medium");
    case AlternatorSize::large: return QStringLiteral("Large");
    }
    return QString();
}

// Every label of a group that could not be read, each with the reason.
ReportGroup unreadable(const QString &title, const QStringList &labels, const QString &error) {
    ReportGroup group{title, {}};
    for (const QString &label : labels) group.entries.append(ReportEntry{label, QString(), error});
    return group;
}

QCoro::Task<Expected<VfSlopeValues, QString>> readVfSlopeValues(ServiceRegistry &registry) {
    auto reading = readVfSlope(registry);
    const auto read = co_await std::move(reading);
    co_return read.mapError([](const VfSlopeReadFailure &f) { return f.error; });
}

// Reads for the report: the dump's pacing, and no retries once the link is gone.
class PacedReads {
public:
    explicit PacedReads(ServiceRegistry &registry) : _clock(registry.get<Clock>()), _repository(registry.get<BoardRepository>()) {}

    template <typename T>
    QCoro::Task<Expected<T, QString>> read(std::function<QCoro::Task<Expected<T, QString>>()> step) {
        return readPaced<Expected<T, QString>>(_clock, std::move(step), keepTrying());
    }
    QCoro::Task<Expected<quint32, QString>> word(int address) { return queryBoardPaced(_repository, _clock, address, keepTrying()); }
    bool linkUp() const { return _repository.isHardwareConnected(); }

private:
    std::function<bool()> keepTrying() const {
        const BoardRepository *repository = &_repository;
        return [repository] { return repository->isHardwareConnected(); };
    }

    Clock &_clock;
    BoardRepository &_repository;
};

QList<ReportFlag> flagsOf(const QList<RegisterFlag> &described, LongWord word) {
    QList<ReportFlag> flags;
    for (const RegisterFlag &f : described) flags.append(ReportFlag{f.mnemonic, f.description, word.getBit(f.bitIndex)});
    return flags;
}

ReportFlagWord flagWord(const QString &title, const Expected<quint32, QString> &read, const std::function<QList<ReportFlag>(LongWord)> &flags) {
    if (read.isError()) return ReportFlagWord{title, std::nullopt, read.error(), {}};
    return ReportFlagWord{title, read.value(), QString(), flags(LongWord::fromUInt(read.value()))};
}

} // namespace

QString measurementText(double value, const QString &unit) {
    const QString number = QString::number(value, 'f', 2);
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

std::optional<LineFigures> lineFigures(const QList<Sample> &samples) {
    std::optional<LineFigures> figures;
    double sum = 0;
    qsizetype count = 0;
    for (const Sample &s : samples) {
        if (!std::isfinite(s.value)) continue;
        if (!figures) figures = LineFigures{s.value, 0, s.value};
        figures->min = std::min(figures->min, s.value);
        figures->max = std::max(figures->max, s.value);
        sum += s.value;
        ++count;
    }
    if (figures) figures->mean = sum / double(count);
    return figures;
}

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

QString reportFileName(const CommissioningReport &report) {
    const QString name = QStringLiteral("commissioning_report");
    return report.serialNumber == kUnknown ? name : name + QStringLiteral("_") + report.serialNumber;
}

ReportAuthor ReportAuthor::load() {
    QSettings file(QStringLiteral("Orvato"), QStringLiteral("Orvato"));
    return ReportAuthor{file.value(QStringLiteral("report/technician")).toString(), file.value(QStringLiteral("report/notes")).toString()};
}

void ReportAuthor::save() const {
    QSettings file(QStringLiteral("Orvato"), QStringLiteral("Orvato"));
    file.setValue(QStringLiteral("report/technician"), technician);
    file.setValue(QStringLiteral("report/notes"), notes);
}

std::optional<QString> otherBoardsSession(const Session &session, quint32 connectedSerial) {
    const QString connected = Session::boardNameOf(connectedSerial);
    if (session.boardName() == connected) return std::nullopt;
    return QStringLiteral("The session was recorded on board %1; the board connected is %2. A report holds only its own board's sessions.")
        .arg(session.boardName().value_or(QStringLiteral("(unnamed)")), connected);
}

QCoro::Task<Result<CommissioningReport>> gatherReport(ServiceRegistry &registry, ReportRequest request, ReportProgress progress) {
    using R = Result<CommissioningReport>;
    const BoardConfiguration &config = registry.get<BoardConfiguration>();
    BoardRepository &repository = registry.get<BoardRepository>();
    PacedReads paced(registry);
    auto say = [&progress](const QString &text) {
        if (progress) progress(text);
    };
    const QString lost = QStringLiteral("The board was lost while the report was read");
    if (!paced.linkUp()) co_return R::err(QStringLiteral("The board is not connected"));
    const auto board = repository.checkedBoard();
    if (!board) co_return R::err(QStringLiteral("The board is not connected"));
    if (request.session)
        if (const auto other = otherBoardsSession(*request.session, board->number)) co_return R::err(*other);

    CommissioningReport report;
    report.createdAt = registry.get<Clock>().now().toLocalTime();
    report.technician = request.technician;
    report.notes = request.notes;
    report.link = repository.linkText();

    // The board.
    say(QStringLiteral("Reading the board type and serial number"));
    auto &info = registry.get<BoardInfoReader>();
    auto readingType = paced.read<Board>([&info] { return info.getType(); });
    const Expected<Board, QString> type = co_await std::move(readingType);
    auto readingSerial = paced.read<quint32>([&info] { return info.getSerialNumber(); });
    const Expected<quint32, QString> serial = co_await std::move(readingSerial);
    if (!paced.linkUp()) co_return R::err(lost);
    report.boardType = type.isSuccess() ? boardName(type.value()) : kUnknown;
    report.serialNumber = serial.isSuccess() ? QString::number(serial.value()) : kUnknown;
    report.board.title = QStringLiteral("Board");
    report.board.entries.append(type.isSuccess() ? ReportEntry{QStringLiteral("Type"), report.boardType, {}} : ReportEntry{QStringLiteral("Type"), {}, type.error()});
    report.board.entries.append(serial.isSuccess() ? ReportEntry{QStringLiteral("Serial number"), report.serialNumber, {}}
                                                   : ReportEntry{QStringLiteral("Serial number"), {}, serial.error()});
    for (const QString &name : kVersionRegisters) {
        const auto found = std::find_if(config.boardRegisters().cbegin(), config.boardRegisters().cend(), [&name](const BoardRegister &r) { return r.name == name; });
        if (found == config.boardRegisters().cend()) continue;
        auto reading = paced.word(found->relativeAddress);
        const Expected<quint32, QString> value = co_await std::move(reading);
        if (!paced.linkUp()) co_return R::err(lost);
        report.board.entries.append(value.isSuccess() ? ReportEntry{found->description, registerValueText(found->dataType, value.value()), {}}
                                                      : ReportEntry{found->description, {}, value.error()});
    }

    // The settings, each as its screen shows it.
    auto numberGroup = [&report](const NumberSetting &setting, const Expected<NumberSettingRead, QString> &read) {
        const QString question = QStringLiteral("Disconnect hardware trimmer?");
        QStringList labels;
        if (setting.trimmer) labels << question;
        labels << setting.title;
        if (read.isError()) {
            report.settings.append(unreadable(numberSettingTitle(setting), labels, read.error()));
            return;
        }
        ReportGroup group{numberSettingTitle(setting), {}};
        const bool connected = read.value().trimmerConnected.value_or(false);
        if (setting.trimmer) group.entries.append(ReportEntry{question, yesNo(!connected), {}});
        QString value = settingValueText(read.value().value, setting.unit);
        if (connected) value += QStringLiteral(" (not in use: the hardware trimmer sets it)");
        group.entries.append(ReportEntry{setting.title, value, {}});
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
            report.settings.append(unreadable(title, {inCharge, question, slider, values}, stability.error()));
        } else {
            const StabilityRead &s = stability.value();
            report.settings.append(ReportGroup{title,
                                               {ReportEntry{inCharge, yesNo(s.autotuning), {}}, ReportEntry{question, yesNo(!s.trimmer), {}},
                                                ReportEntry{slider, s.step ? settingValueText(*s.step, QString()) : QStringLiteral("Custom values"), {}},
                                                ReportEntry{values, stabilityValuesText(StabilityConfig{0, s.kp, s.ti, s.td}), {}}}});
        }
    }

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
    auto readingWord1 = paced.read<Config1Data>([&configuration] { return configuration.readConfig1(); });
    const Expected<Config1Data, QString> word1 = co_await std::move(readingWord1);
    if (!paced.linkUp()) co_return R::err(lost);
    for (const SwitchReport &s : switchReports()) {
        QStringList labels{s.setting->question};
        if (!s.setting->choices.isEmpty()) labels << s.choiceLabel;
        if (word1.isError()) {
            report.settings.append(unreadable(s.title, labels, word1.error()));
            continue;
        }
        const bool on = s.setting->isOn(word1.value());
        ReportGroup group{s.title, {ReportEntry{s.setting->question, yesNo(on), {}}}};
        if (!s.setting->choices.isEmpty()) {
            const int choice = s.setting->choiceOf ? s.setting->choiceOf(word1.value()) : 0;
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
        report.settings.append(vf.isError() ? unreadable(title, {threshold, slope}, vf.error())
                                            : ReportGroup{title,
                                                          {ReportEntry{threshold, twoDecimalsText(ufloPositionFromThreshold(vf.value().threshold)), {}},
                                                           ReportEntry{slope, twoDecimalsText(vf.value().slope), {}}}});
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
        report.settings.append(tuning.isError() ? unreadable(title, {hardware, software, size}, tuning.error())
                                                : ReportGroup{title,
                                                              {ReportEntry{hardware, yesNo(!tuning.value().state.hwEnabled), {}},
                                                               ReportEntry{software, yesNo(tuning.value().state.swEnabled), {}},
                                                               ReportEntry{size, alternatorSizeText(tuning.value().size), {}}}});
    }

    // The words flag by flag.
    say(QStringLiteral("Reading the configuration words and the status word"));
    auto readingWord2 = paced.read<Config2Data>([&configuration] { return configuration.readConfig2(); });
    const Expected<Config2Data, QString> word2 = co_await std::move(readingWord2);
    auto readingStatus = paced.read<LongWord>([&info] { return info.getStatusWord(); });
    const Expected<LongWord, QString> status = co_await std::move(readingStatus);
    if (!paced.linkUp()) co_return R::err(lost);
    report.words.append(flagWord(QStringLiteral("Configuration word 1"), word1.map([](const Config1Data &w) { return w.word().toUInt(); }),
                                 [&config](LongWord w) { return flagsOf(config.advancedConfig1Params(), w); }));
    report.words.append(flagWord(QStringLiteral("Configuration word 2"), word2.map([](const Config2Data &w) { return w.word().toUInt(); }),
                                 [&config](LongWord w) { return flagsOf(config.advancedConfig2Params(), w); }));
    const QList<Status> statusFlags = registry.get<StatusConfiguration>().supportedStatusList();
    report.words.append(flagWord(QStringLiteral("Status word"), status.map([](const LongWord &w) { return w.toUInt(); }), [&statusFlags](LongWord w) {
        QList<ReportFlag> flags;
        for (const Status &s : statusFlags) flags.append(ReportFlag{QString(), s.description, w.checkMask(s.key)});
        return flags;
    }));

    // The alarms name what the board type supports.
    say(QStringLiteral("Reading the alarms"));
    auto &alarmConfiguration = registry.get<AlarmConfiguration>();
    const Result<Unit> typeKnown = type.isSuccess() ? alarmConfiguration.setBoardType(type.value())
                                                    : Result<Unit>::err(QStringLiteral("the board type could not be read: ") + type.error());
    const Result<QList<Alarm>> supported = typeKnown.is_ok() ? alarmConfiguration.supportedAlarms() : Result<QList<Alarm>>::err(typeKnown.error());
    if (supported.is_err()) {
        report.alarms.activeError = report.alarms.statisticsError = report.alarms.logsError = supported.error();
    } else {
        auto readingActive = paced.word(config.alarmsRegisterAddress());
        const Expected<quint32, QString> active = co_await std::move(readingActive);
        if (active.isError()) report.alarms.activeError = active.error();
        else report.alarms.active = AlarmReader::alarmsInWord(supported.value(), LongWord::fromUInt(active.value()));
        auto &reader = registry.get<AlarmReader>();
        auto readingStats = paced.read<QList<AlarmStatistics>>([&reader] { return reader.getStats(); });
        const auto stats = co_await std::move(readingStats);
        if (stats.isError()) report.alarms.statisticsError = stats.error();
        else report.alarms.statistics = stats.value();
        auto readingLogs = paced.read<QList<AlarmStateLog>>([&reader] { return reader.getLogs(); });
        const auto logs = co_await std::move(readingLogs);
        if (logs.isError()) report.alarms.logsError = logs.error();
        else report.alarms.latestLogs = logs.value().mid(0, reportLogEntries);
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
        if (raw.isError()) {
            report.live.entries.append(ReportEntry{m.name, {}, raw.error()});
            continue;
        }
        double value = LongWord::fromUInt(raw.value()).toDouble();
        // Converted with the word 2 this report read from this board, never with bits known from before.
        if (m.address == config.voltageAverageRegisterAddress()) {
            if (word2.isError()) {
                report.live.entries.append(ReportEntry{m.name, {}, QStringLiteral("Not converted: configuration word 2 could not be read (%1)").arg(word2.error())});
                continue;
            }
            value = VoltageManager::readCorrection(value, word2.value().getSensingGain(), word2.value().getSensingWinding(), voltageManager.conversionRate());
        }
        report.live.entries.append(ReportEntry{m.name, measurementText(value, m.unit), {}});
    }

    if (request.session) report.session = reportSession(*request.session, config);

    // The appendix: the dump's registers, read as the dump reads them.
    DumpLog log;
    QObject::connect(&log, &DumpLog::message, &log, [&say](const QString &text) { say(text); });
    auto dumping = readDumpRegisters(registry, log, [&paced] { return paced.linkUp(); });
    const Result<QList<DumpedRegister>> dumped = co_await std::move(dumping);
    if (!paced.linkUp()) co_return R::err(lost);
    if (dumped.is_err()) {
        report.appendix.error = dumped.error();
    } else {
        for (const DumpedRegister &r : dumped.value())
            report.appendix.registers.append(ReportRegister{r.reg.relativeAddress, r.reg.description, registerValueText(r.reg.dataType, r.value), r.reg.unit});
    }
    co_return R::ok(report);
}

} // namespace orvato
