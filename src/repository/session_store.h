// Where the recorder keeps the session it records. The store on disk
// implements it; the recorder only needs these two calls. UI thread.
#pragma once

#include <memory>

#include "functional_programming_utils/result.h"
#include "model/session.h"

namespace orvato {

class SessionStore {
public:
    virtual ~SessionStore() = default;
    // Called at every excitation reading: keeps what the session gained since the
    // previous save. Refuses a session without lists or whose longest list holds
    // fewer than 2 samples. Must not block the UI thread.
    virtual Result<QString> save(const std::shared_ptr<Session> &session) = 0;
    // Called when recording stops: the session is complete and will not grow.
    virtual void finish(const std::shared_ptr<Session> &session) = 0;
    // Writes that failed so far (the disk full, read-only, gone) and the latest
    // reason; a store that cannot fail has none.
    virtual int writeFailureCount() const { return 0; }
    virtual QString latestWriteFailure() const { return {}; }
};

} // namespace orvato
