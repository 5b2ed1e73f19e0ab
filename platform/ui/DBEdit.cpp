#include "platform/ui/DBEdit.h"

#include "platform/os/ScopeGuard.h"
#include "platform/ui/Application.h"

namespace korvane::ui {

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent) {
    // textEdited fires for typing but not for setText, so showField never writes back to the
    // field.
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& text) { runHandler([&] { storeText(text); }); });
    showField();
}

void TDBEdit::SetDataSource(db::TDataSource* source) {
    if (!link_.attach(source))
        return;
    showField();
}

void TDBEdit::SetDataField(const QString& fieldName) {
    dataField_ = fieldName;
    showField();
}

db::TField* TDBEdit::Field() const {
    if (!link_.source() || !link_.source()->DataSet() || dataField_.isEmpty())
        return nullptr;
    return link_.source()->DataSet()->FindField(dataField_.toStdString());
}

void TDBEdit::recordChanged(db::TField* field) {
    // A null field means that any field may have changed.
    if (!storing_ && (!field || field == Field()))
        showField();
}

void TDBEdit::showField() {
    db::TField* field = link_.source() && link_.source()->State() != db::TDataSetState::dsInactive
                            ? Field()
                            : nullptr;
    const bool writable =
        field && !field->ReadOnly() && !field->Calculated() && field->DataSet()->CanModify();
    setReadOnly(!writable);
    setMaxLength(field && field->Size() > 0 ? field->Size() : 32767);
    const QString text = field ? QString::fromStdString(field->AsString()) : QString();
    // setText moves the cursor to the end, so equal text is left alone while the user types.
    if (text != this->text())
        setText(text);
}

void TDBEdit::storeText(const QString& text) {
    db::TField* field = Field();
    if (!field || isReadOnly())
        return;
    db::TDataSet& dataSet = *field->DataSet();
    storing_ = true;
    auto cleanup = atScopeExit([&] {
        storing_ = false;
        showField();
    });
    if (dataSet.State() == db::TDataSetState::dsBrowse)
        dataSet.Edit();
    field->SetAsString(text.toStdString());
}

} // namespace korvane::ui
