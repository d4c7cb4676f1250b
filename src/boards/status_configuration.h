// The known flags of the board status word, loaded once at start-up; read-only afterwards.
#pragma once

#include <QList>

#include <memory>

#include "functional_programming_utils/result.h"
#include "model/status.h"

namespace orvato {

class AssetBundle;

class StatusConfiguration {
public:
    static inline const QString mappingFile = QStringLiteral("assets/config/status_mapping.json");

    static Result<std::shared_ptr<StatusConfiguration>> init(const AssetBundle &assets);
    explicit StatusConfiguration(QList<Status> list) : _supportedStatusList(std::move(list)) {}

    const QList<Status> &supportedStatusList() const { return _supportedStatusList; }

private:
    QList<Status> _supportedStatusList;
};

} // namespace orvato
