/*
 * Copies the .json and .env files of the shipped asset tree into a temporary folder, where single
 * files are then replaced by an input and put back. The shipped tree is only read; what is written
 * goes to the temporary folder. Because assetFolder() hands out one object for the whole run, an
 * input given to put() stays in place until restore() or another put() names the same file.
 */
#include "support/asset_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace orvato::fuzz {

namespace {

[[noreturn]] void give_up(const QString &why) {
    std::fprintf(stderr, "fuzz: %s\n", qPrintable(why));
    std::abort();
}

// Parent folders are made first because opening a QFile does not create them.
void write(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) give_up(QStringLiteral("cannot write ") + path);
}

} // namespace

// _dir is declared before _bundle, so its path exists when _bundle takes it.
AssetFolder::AssetFolder() : _shipped(QStringLiteral(ORVATO_ASSETS_DIR)), _bundle(_dir.path()) {
    if (!_dir.isValid()) give_up(QStringLiteral("no temporary folder"));
    QDirIterator it(_shipped.root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(QLatin1String(".json")) && !path.endsWith(QLatin1String(".env"))) continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) give_up(QStringLiteral("cannot read ") + path);
        write(_dir.path() + QLatin1Char('/') + QDir(_shipped.root()).relativeFilePath(path), file.readAll());
    }
}

void AssetFolder::put(const QString &name, const QByteArray &bytes) { write(_bundle.pathOf(name), bytes); }

void AssetFolder::restore(const QString &name) {
    QFile file(_shipped.pathOf(name));
    if (!file.open(QIODevice::ReadOnly)) give_up(QStringLiteral("cannot read ") + file.fileName());
    write(_bundle.pathOf(name), file.readAll());
}

AssetFolder &assetFolder() {
    static AssetFolder folder;
    return folder;
}

} // namespace orvato::fuzz
