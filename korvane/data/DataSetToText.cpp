/*
 * Gathers the whole export in memory, an optional line of names and then a line for each record,
 * and converts and writes it only after the last record. An exception while reading therefore
 * leaves the target file untouched. Execute moves the data set's own cursor, which ends up past
 * the last record.
 */
#include "korvane/data/DataSetToText.h"

#include "korvane/data/SecretField.h"
#include "platform/os/CodePage.h"
#include "platform/os/FileReplace.h"

#include <algorithm>

namespace korvane {

namespace {

// Appends value with every from in it replaced by to.
void appendReplacing(SecretString& text, std::string_view value, std::string_view from,
                     std::string_view to) {
    // The search resumes behind each match, so a replacement that itself contains the searched
    // text is not replaced again. An empty from would match at 0 for ever; the caller rules that
    // out.
    for (size_t at = value.find(from); at != std::string_view::npos; at = value.find(from)) {
        text.append(value.substr(0, at));
        text.append(to);
        value.remove_prefix(at + from.size());
    }
    text.append(value);
}

// Restores the data set's views however the export ends.
class ControlsDisabled {
public:
    explicit ControlsDisabled(db::TDataSet& dataSet) : dataSet_(dataSet) {
        dataSet_.DisableControls();
    }
    ~ControlsDisabled() { dataSet_.EnableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    db::TDataSet& dataSet_;
};

} // namespace

// Only a reference to Source is kept, so the data set must outlive this object.
TDataSetToText::TDataSetToText(db::TDataSet& Source, std::string DestFile, TTextType TextType)
    : DataSet(Source), DestFileName(std::move(DestFile)), DestTextType(std::move(TextType)) {}

void TDataSetToText::appendQuoted(SecretString& text, const db::TField& field) const {
    const std::string& delimiter = DestTextType.Delimiter;
    // Any value may be a password. A null one is empty.
    const SecretString value = secretValue(field);
    text.append(delimiter);
    // With delimiter " and substitute ', the value a"b is written as "a'b". Without a substitute
    // the inner delimiter stays as it is.
    if (!DestTextType.Substitute.empty() && !delimiter.empty())
        appendReplacing(text, value.view(), delimiter, DestTextType.Substitute);
    else
        text.append(value.view());
    text.append(delimiter);
}

void TDataSetToText::Execute() {
    ControlsDisabled quiet(DataSet);
    // A data set opened here is left open; closing it is up to the caller.
    if (!DataSet.Active())
        DataSet.Open();
    const TTextType& layout = DestTextType;
    SecretString lines;
    if (layout.FieldNames) {
        for (int i = 0; i < DataSet.FieldCount(); ++i) {
            if (i > 0)
                lines.append(layout.Separator);
            lines.append(layout.Delimiter + DataSet.Fields()[i].DisplayLabel() + layout.Delimiter);
        }
        lines.append("\r\n");
    }
    // At least 1, because it is a divisor below even if the count is reported as 0.
    const int records = std::max(1, DataSet.RecordCount());
    int written = 0;
    DataSet.First();
    while (!DataSet.Eof()) {
        for (int i = 0; i < DataSet.FieldCount(); ++i) {
            if (i > 0)
                lines.append(layout.Separator);
            appendQuoted(lines, DataSet.Fields()[i]);
        }
        lines.append("\r\n");
        DataSet.Next();
        // Integer division rounds down: the third of 200 records gives 300 / 200 = 1. The cap
        // holds if more records turn up than were counted.
        if (OnProgress)
            OnProgress(std::min(100, ++written * 100 / records));
    }
    const SecretString bytes(utf8ToAnsi(lines.view()));
    replaceFileWith(DestFileName, bytes.view());
}

} // namespace korvane
