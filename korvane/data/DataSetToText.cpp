#include "korvane/data/DataSetToText.h"

#include "platform/os/CodePage.h"
#include "platform/os/FileReplace.h"
#include "platform/os/Secret.h"

#include <algorithm>

namespace korvane {

namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Appends more to a text that holds passwords; the room it leaves when it must grow into a
// larger one is wiped.
void appendWiping(std::string& text, const std::string& more) {
    if (text.size() + more.size() > text.capacity()) {
        std::string larger;
        larger.reserve(2 * (text.size() + more.size()));
        larger += text;
        wipeSecret(text);
        text.swap(larger);
    }
    text += more;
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

// Overwrites a text that held passwords before it is let go.
class WipedText {
public:
    WipedText() = default;
    ~WipedText() { wipeSecret(text); }
    WipedText(const WipedText&) = delete;
    WipedText& operator=(const WipedText&) = delete;
    std::string text;
};

} // namespace

TDataSetToText::TDataSetToText(db::TDataSet& Source, std::string DestFile, TTextType TextType)
    : DataSet(Source), DestFileName(std::move(DestFile)), DestTextType(std::move(TextType)) {}

std::string TDataSetToText::quoted(const db::TField& field) const {
    const std::string& delimiter = DestTextType.Delimiter;
    if (field.IsNull())
        return delimiter + delimiter;
    WipedText value;
    value.text = field.AsString();
    if (!DestTextType.Substitute.empty() && !delimiter.empty())
        replaceAll(value.text, delimiter, DestTextType.Substitute);
    std::string text;
    text.reserve(value.text.size() + 2 * delimiter.size());
    text += delimiter;
    text += value.text;
    text += delimiter;
    return text;
}

void TDataSetToText::Execute() {
    ControlsDisabled quiet(DataSet);
    if (!DataSet.Active())
        DataSet.Open();
    const TTextType& layout = DestTextType;
    WipedText lines;
    if (layout.FieldNames) {
        for (int i = 0; i < DataSet.FieldCount(); ++i) {
            if (i > 0)
                lines.text += layout.Separator;
            lines.text += layout.Delimiter + DataSet.Fields()[i].DisplayLabel() + layout.Delimiter;
        }
        lines.text += "\r\n";
    }
    const int records = std::max(1, DataSet.RecordCount());
    int written = 0;
    DataSet.First();
    while (!DataSet.Eof()) {
        for (int i = 0; i < DataSet.FieldCount(); ++i) {
            if (i > 0)
                appendWiping(lines.text, layout.Separator);
            WipedText value;
            value.text = quoted(DataSet.Fields()[i]);
            appendWiping(lines.text, value.text);
        }
        appendWiping(lines.text, "\r\n");
        DataSet.Next();
        if (OnProgress)
            OnProgress(std::min(100, ++written * 100 / records));
    }
    WipedText bytes;
    bytes.text = utf8ToAnsi(lines.text);
    replaceFileWith(DestFileName, bytes.text);
}

} // namespace korvane
