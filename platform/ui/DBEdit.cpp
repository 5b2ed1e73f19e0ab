#include "platform/ui/DBEdit.h"

#include "platform/ui/Application.h"

namespace korvane::ui {

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& text) { runHandler([&] { storeText(text); }); });
    showField();
}

TDBEdit::~TDBEdit() {
    detach();
}

void TDBEdit::detach() {
    if (source_)
        source_->removeListener(*this);
    source_ = nullptr;
}

void TDBEdit::SetDataSource(db::TDataSource* source) {
    if (source == source_)
        return;
    detach();
    source_ = source;
    if (source_)
        source_->addListener(*this);
    showField();
}

void TDBEdit::SetDataField(const QString& fieldName) {
    dataField_ = fieldName;
    showField();
}

db::TField* TDBEdit::Field() const {
    if (!source_ || !source_->DataSet() || dataField_.isEmpty())
        return nullptr;
    return source_->DataSet()->FindField(dataField_.toStdString());
}

void TDBEdit::recordChanged(db::TField* field) {
    if (!storing_ && (!field || field == Field()))
        showField();
}

void TDBEdit::showField() {
    db::TField* field =
        source_ && source_->State() != db::TDataSetState::dsInactive ? Field() : nullptr;
    const bool writable =
        field && !field->ReadOnly() && !field->Calculated() && field->DataSet()->CanModify();
    setReadOnly(!writable);
    setMaxLength(field && field->Size() > 0 ? field->Size() : 32767);
    const QString text = field ? QString::fromStdString(field->AsString()) : QString();
    if (text != this->text())
        setText(text);
}

void TDBEdit::storeText(const QString& text) {
    db::TField* field = Field();
    if (!field || isReadOnly())
        return;
    db::TDataSet& data = *field->DataSet();
    storing_ = true;
    try {
        if (data.State() == db::TDataSetState::dsBrowse)
            data.Edit();
        field->SetAsString(text.toStdString());
    } catch (...) {
        storing_ = false;
        showField();
        throw;
    }
    storing_ = false;
}

} // namespace korvane::ui
