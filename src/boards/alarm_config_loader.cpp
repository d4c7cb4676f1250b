/*
 * Loads the alarm catalogue and narrows it to what a board's family supports. A query goes from
 * board to family, from family to file name, and from the ids in that file to catalogue entries.
 * Errors thrown while reading or parsing come back in the Result.
 */
#include "boards/alarm_config_loader.h"

#include "utils/config_error.h"
#include "utils/json_fields.h"

namespace orvato {

Result<std::shared_ptr<AlarmConfigLoader>> AlarmConfigLoader::init(const AssetBundle &assets) {
    return Result<std::shared_ptr<AlarmConfigLoader>>::from_unsafe_fn([&] {
        const QString text = assets.requireString(mappingFile);
        return std::make_shared<AlarmConfigLoader>(assets, parseJsonObjects<Alarm>(mappingFile, text, [](const JsonEntry &e) { return Alarm::fromJson(e); }));
    });
}

// Boards of one family share a support list: summitMax gives "summit", whose file is
// "supported_SUMMIT.json".
QString AlarmConfigLoader::familyOf(Board board) {
    switch (board) {
    case Board::summit:
    case Board::summitPlus:
    case Board::summitMax:
        return boardName(Board::summit);
    case Board::ridge:
    case Board::ridgePlus:
        break;
    }
    return boardName(Board::ridge);
}

QString AlarmConfigLoader::supportListFile(const QString &family) {
    return QStringLiteral("assets/config/alarms/supported_") + family.toUpper() + QStringLiteral(".json");
}

Result<QStringList> AlarmConfigLoader::_readSupportedIds(const QString &family) const {
    const QString file = supportListFile(family);
    return Result<QStringList>::from_unsafe_fn([&] {
        const QJsonArray array = parseJsonArray(file, _assets.requireString(file));
        QStringList ids;
        for (qsizetype i = 0; i < array.size(); ++i) {
            // One entry that is no text fails the whole list; the position in the message counts
            // from 0.
            if (!array.at(i).isString()) throw ConfigError(file, QStringLiteral("entry %1: not a text").arg(i));
            ids << array.at(i).toString();
        }
        return ids;
    });
}

Result<QList<Alarm>> AlarmConfigLoader::getSupported(Board board) const {
    return _readSupportedIds(familyOf(board)).map([this](const QStringList &ids) {
        QList<Alarm> supported;
        // Walking the catalogue sets the order and skips ids it lacks: catalogue A, B, C with ids
        // C, X, A gives A, C.
        for (const Alarm &a : _list)
            if (ids.contains(a.mnemonic)) supported << a;
        return supported;
    });
}

} // namespace orvato
