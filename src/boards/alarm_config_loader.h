// The alarm catalogue and the per-family support lists. The catalogue is loaded
// once at start-up; the support lists are read afresh on every query. UI thread.
#pragma once

#include <QList>
#include <QStringList>

#include <memory>

#include "boards/board.h"
#include "functional_programming_utils/result.h"
#include "model/alarm.h"
#include "utils/assets.h"

namespace orvato {

class AlarmConfigLoader {
public:
    static inline const QString mappingFile = QStringLiteral("assets/config/alarms/mapping.json");

    static Result<std::shared_ptr<AlarmConfigLoader>> init(const AssetBundle &assets);
    AlarmConfigLoader(AssetBundle assets, QList<Alarm> list) : _assets(std::move(assets)), _list(std::move(list)) {}

    const QList<Alarm> &list() const { return _list; }

    // The catalogue alarms the board's family supports, in catalogue order.
    Result<QList<Alarm>> getSupported(Board board) const;

    // "summit" for the summit boards, "ridge" for the others.
    static QString familyOf(Board board);
    static QString supportListFile(const QString &family);

private:
    Result<QStringList> _readSupportedIds(const QString &family) const;

    AssetBundle _assets;
    QList<Alarm> _list;
};

} // namespace orvato
