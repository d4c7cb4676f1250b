/*
 * Maps asset names to paths under one root, either the resource prefix ":/assets" or a given
 * folder, and reads them as UTF-8 text. requireString goes through loadString, which goes through
 * pathOf, and nothing is cached, so each call reads the file again.
 */
#include "utils/assets.h"

#include "utils/config_error.h"

#include <QFile>

namespace orvato {

AssetBundle::AssetBundle() : _root(QStringLiteral(":/assets")) {}

// pathOf adds its own separator, so "data//" is kept as "data"; a lone "/" stays.
AssetBundle::AssetBundle(QString rootDir) : _root(std::move(rootDir)) {
    while (_root.size() > 1 && _root.endsWith(QLatin1Char('/'))) _root.chop(1);
}

QString AssetBundle::pathOf(const QString &name) const {
    QString relative = name;
    if (relative.startsWith(QLatin1String("assets/"))) relative.remove(0, 7);
    return _root + QLatin1Char('/') + relative;
}

Result<QString> AssetBundle::loadString(const QString &name) const {
    QFile file(pathOf(name));
    if (!file.exists()) return Result<QString>::err(name + QLatin1String(": the file is missing"));
    if (!file.open(QIODevice::ReadOnly)) return Result<QString>::err(name + QLatin1String(": the file cannot be read: ") + file.errorString());
    const QString text = QString::fromUtf8(file.readAll());
    // White space alone counts as empty, but accepted text is returned untrimmed.
    if (text.trimmed().isEmpty()) return Result<QString>::err(name + QLatin1String(": the file is empty"));
    return Result<QString>::ok(text);
}

QString AssetBundle::requireString(const QString &name) const {
    auto r = loadString(name);
    if (r.is_err()) throw std::runtime_error(r.error().toStdString());
    return r.value();
}

} // namespace orvato
