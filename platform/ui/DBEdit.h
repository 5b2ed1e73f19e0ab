#pragma once

#include "platform/db/DataSource.h"

#include <QLineEdit>

namespace korvane::ui {

// An edit that shows one field of its data source's current record and writes what the
// user types into it, putting the dataset into edit state first. Read-only while the
// dataset cannot be changed or the field is read-only; limited to the field's size.
class TDBEdit : public QLineEdit, private db::DataSourceListener {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);

    db::TDataSource* DataSource() const { return link_.source(); }
    void SetDataSource(db::TDataSource* source);
    const QString& DataField() const { return dataField_; }
    void SetDataField(const QString& fieldName);
    // The field shown, or nullptr while there is none.
    db::TField* Field() const;

private:
    // Typing that starts an edit or an insert moves and re-reads the record: the text
    // being stored must not be put back to the field's old value meanwhile.
    void activeChanged() override { followField(); }
    void dataSetChanged() override { followField(); }
    void dataSetScrolled() override { followField(); }
    void recordChanged(db::TField* field) override;
    void stateChanged() override { followField(); }

    void followField() {
        if (!storing_)
            showField();
    }
    void showField();
    void storeText(const QString& text);

    db::DataSourceLink link_{*this};
    QString dataField_;
    bool storing_ = false;
};

} // namespace korvane::ui
