// The desktop's browser and the system's network information. UI thread.
#pragma once

#include "service/web_links.h"

namespace orvato {

class DesktopUrlLauncher final : public UrlLauncher {
public:
    bool launch(const QUrl &url) override;
};

// Online or not as the system's network information reports it; where the
// platform has no such report the answer is "connected", so that a search
// is never disabled for want of an answer.
class SystemReachability final : public InternetReachability {
public:
    explicit SystemReachability(QObject *parent = nullptr);
    bool connected() const override { return _connected; }

private:
    bool _connected = true;
};

} // namespace orvato
