/*
 * Loads the status flags from the JSON mapping among the assets. Whatever fetching the text or
 * converting an entry throws comes back as an error Result.
 */
#include "boards/status_configuration.h"

#include "utils/assets.h"
#include "utils/json_fields.h"

namespace orvato {

Result<std::shared_ptr<StatusConfiguration>> StatusConfiguration::init(const AssetBundle &assets) {
    return Result<std::shared_ptr<StatusConfiguration>>::from_unsafe_fn([&] {
        const QString text = assets.requireString(mappingFile);
        return std::make_shared<StatusConfiguration>(
            parseJsonObjects<Status>(mappingFile, text, [](const JsonEntry &e) { return Status::fromJson(e); }));
    });
}

} // namespace orvato
