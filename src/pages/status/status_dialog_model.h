// The status dialog's rows for QML: a fresh status read per dialog opening.
// Lives with the dialog; UI thread.
#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace orvato {

class StatusDialogViewModel;

class StatusDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // {description, set} per known flag, in file order; empty before the read completes.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
public:
    explicit StatusDialogModel(QObject *parent = nullptr);
    ~StatusDialogModel() override;
    QVariantList rows() const;

signals:
    void rowsChanged();

private:
    std::unique_ptr<StatusDialogViewModel> _viewModel;
};

} // namespace orvato
