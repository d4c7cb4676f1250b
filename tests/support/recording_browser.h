// A browser that opens nothing and keeps every address it was handed.
#pragma once

#include "service/web_links.h"

#include <QList>
#include <QUrl>

namespace orvato::testing {

class RecordingBrowser final : public UrlLauncher {
public:
    QList<QUrl> opened;
    bool launch(const QUrl &url) override {
        opened.append(url);
        return true;
    }
};

} // namespace orvato::testing
