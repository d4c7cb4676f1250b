// hash-password: the line of the system-wide settings file that sets the register editor's password.
#include "command.h"

#include "utils/advanced_password.h"

#include <QRandomGenerator>
#include <QTextStream>

namespace orvato::cli {

namespace {

// The hash of a password read from standard input, for the system-wide
// settings file: a fresh random salt each time. Nothing is echoed or logged.
QCoro::Task<int> hashPassword(Context &c) {
    if (!c.options.positional.isEmpty()) co_return usage(QStringLiteral("hash-password reads the password from standard input"));
    QTextStream in(stdin);
    const QString password = in.readLine();
    if (password.isEmpty()) co_return failure(QStringLiteral("no password on standard input"));
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    out(QStringLiteral("ADVANCED_SETTINGS_PASSWORD=") + AdvancedPassword::hashText(password, salt, kPasswordHashIterations));
    co_return 0;
}

constexpr Command kCommands[] = {
    {.name = "hash-password", .check = noCsvNorDryRun, .needs = Needs::files, .run = hashPassword},
};

} // namespace

std::span<const Command> passwordCommands() { return kCommands; }

} // namespace orvato::cli
