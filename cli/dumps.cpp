// dump, load: the board's settings saved to a dump file, and a dump file loaded back.
#include "command.h"

#include "boards/board_configuration.h"
#include "repository/archive_copies.h"
#include "repository/board_dump.h"
#include "repository/file_repository.h"

#include <QFileInfo>

namespace orvato::cli {

namespace {

// Progress of a dump or load, one line a message on standard error, while scope lives.
void showProgress(ServiceRegistry &registry, QObject *scope) {
    QObject::connect(&registry.get<DumpLog>(), &DumpLog::message, scope, [](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
}

// The file, then its copy in the archive: a copy that cannot be kept is logged and fails nothing.
QCoro::Task<Result<bool>> writeDumpFile(ServiceRegistry &registry, QString path, QString text) {
    const QByteArray data = text.toUtf8();
    const auto written = FileRepository::writeAtomically(path, data);
    if (written.is_err()) co_return Result<bool>::err(QStringLiteral("cannot write %1: %2").arg(path, written.error()));
    keepCopyOfSaved(settingsFileFacts(registry, text), settingsFileCopyName, QStringLiteral("dat"), data, QFileInfo(path).absoluteFilePath());
    co_return Result<bool>::ok(true);
}

QCoro::Task<int> dumpBoard(Context &c) {
    ServiceRegistry &registry = *c.registry;
    const QString path = c.options.positional.first();
    QObject scope;
    showProgress(registry, &scope);
    bool read = false; // the board was read: a failure after it is the file's
    auto dumping = saveDump(registry, [&registry, &read, path](QString text) {
        read = true;
        return writeDumpFile(registry, path, std::move(text));
    });
    const Result<bool> saved = co_await std::move(dumping);
    if (saved.is_ok()) co_return 0;
    co_return failure(read ? saved.error() : QStringLiteral("the board could not be read, no file written: ") + saved.error());
}

// A bad file is refused before the board is touched.
std::optional<int> readDumpFile(Context &c) {
    const auto read = FileRepository::read(c.options.positional.first());
    if (read.is_err()) return failure(read.error());
    c.dumpText = QString::fromUtf8(read.value());
    const auto valid = validateDump(c.dumpText, c.registry->get<BoardConfiguration>().boardRegisters());
    if (valid.is_err()) return failure(valid.error());
    return std::nullopt;
}

QCoro::Task<bool> answer(bool write) { co_return write; }

QCoro::Task<int> loadOnBoard(Context &c) {
    ServiceRegistry &registry = *c.registry;
    QObject scope;
    showProgress(registry, &scope);
    // Prints the differences; writes them unless this is a dry run.
    ConfirmDumpLoad decide = [dryRun = c.options.dryRun](DumpLoadPlan plan) {
        QByteArray lines;
        for (const DumpChange &change : plan.changes)
            lines += (QString::number(change.address) + QLatin1Char('\t') + change.description + QLatin1Char('\t') + change.boardText() + QLatin1Char('\t') +
                      change.fileText() + QLatin1Char('\n'))
                         .toUtf8();
        writeStdout(lines);
        return answer(!dryRun);
    };
    auto loading = loadDumpOnBoard(registry, c.dumpText, registry.get<DumpLog>(), decide);
    const Result<DumpLoadOutcome> loaded = co_await std::move(loading);
    if (loaded.is_err()) co_return failure(loaded.error());
    for (const DumpWriteFailure &f : loaded.value().failures) std::fprintf(stderr, "orvato-cli: register %d: %s\n", f.address, qPrintable(f.reason));
    if (!loaded.value().failures.isEmpty()) co_return failure(QStringLiteral("%1 registers were not loaded").arg(loaded.value().failures.size()));
    co_return 0;
}

constexpr Command kCommands[] = {
    {.name = "dump",
     .check = [](const Options &o) { return firstError({csvMisplaced(o), fileMissing(o, QStringLiteral("dump")), dryRunMisplaced(o)}); },
     .needs = Needs::link,
     .run = dumpBoard},
    {.name = "load",
     .check = [](const Options &o) { return firstError({csvMisplaced(o), fileMissing(o, QStringLiteral("load"))}); },
     .needs = Needs::link,
     .prepare = readDumpFile,
     .run = loadOnBoard},
};

} // namespace

std::span<const Command> dumpCommands() { return kCommands; }

} // namespace orvato::cli
