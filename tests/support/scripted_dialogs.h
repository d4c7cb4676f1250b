// File dialogs that answer what the test sets, and a share sheet that shares nothing.
#pragma once

#include "service/file_dialogs.h"
#include "utils/errors.h"

#include <QStringList>

namespace orvato::testing {

class ScriptedDialogs final : public FileDialogs {
public:
    Result<QString> savePath = Result<QString>::err(noFileSelected);
    Result<QString> openPath = Result<QString>::err(noFileSelected);
    QStringList openTitles;
    // Copies: QCoro moves from what it is given.
    QCoro::Task<Result<QString>> askSavePath(QString, QString) override { co_return Result<QString>(savePath); }
    QCoro::Task<Result<QString>> askOpenPath(QString title, QString) override {
        openTitles << title;
        co_return Result<QString>(openPath);
    }
};

class NoShare final : public ShareSheet {
public:
    QCoro::Task<void> share(QString, QString) override { co_return; }
};

} // namespace orvato::testing
